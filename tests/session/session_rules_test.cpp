// Versions, session properties, connection tokens and failure mapping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/matchmaking_connection_token.h"
#include "core/session/matchmaking_session_policy.h"
#include "core/session/session_failures.h"

namespace {

using game::LobbyJoinIntent;
using game::MatchmakingConnectionToken;
using game::MatchmakingSessionPolicy;
using game::RoomLobbyType;
using game::VersionMismatchType;

// Exercises the matchmaking rules as plain static calls, with no cloud, runner or peer behind
// them, so the tests share no state and can run in any order. Most tests walk a table, and
// SCOPED_TRACE names the row in a failure. Session and Bytes build the inputs: Session wraps a
// property map in a joinable room, and Bytes turns text into the raw form a token travels in.
// CreateProperties produces the map that the readers and the candidate checks consume, so a
// changed key or value type shows up on both sides.
std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Two to four whole-number parts parse, and the compatibility version is then the first two
// written back as numbers, which is why "01.04.2" gives "1.4". Text that does not parse still gets
// a compatibility version, so such builds can be matched with each other.
TEST(VersionRulesTest, ParseCompatibilityAndSameMinor) {
  struct Case {
    const char* version;
    bool parses;
    const char* compat;
  };
  // For text that does not parse, the compatibility version is whatever stands before the second
  // dot, unchanged: "1.4.2.3.4" gives "1.4", "1..2" gives "1." and "1.4b.7" gives "1.4b". With
  // fewer than two dots the whole text is kept, spaces and signs included.
  const Case cases[] = {
      {"1.4.2", true, "1.4"},   {"1.4", true, "1.4"},
      {"1.4.0.9", true, "1.4"}, {"01.04.2", true, "1.4"},
      {"1", false, "1"},        {"1.4.2.3.4", false, "1.4"},
      {"1.4b", false, "1.4b"},  {"1.4b.7", false, "1.4b"},
      {"1..2", false, "1."},    {"-1.4", false, "-1.4"},
      {" 1.4", false, " 1.4"},  {"1.99999999999", false, "1.99999999999"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(MatchmakingSessionPolicy::TryParseVersion(c.version).has_value(), c.parses);
    EXPECT_EQ(MatchmakingSessionPolicy::GetCompatibilityVersion(c.version), c.compat);
  }

  struct Pair {
    const char* a;
    const char* b;
    bool same;
  };
  const Pair pairs[] = {
      {"1.4.0", "1.4.7", true}, {"1.4.0", "1.5.0", false},
      {"1.4", "1.4.0.9", true}, {"2.4.0", "1.4.0", false},
      {"1.4b", "1.4b", true},   {"1.4b", "1.4.0", false},
      {"1.4b", "1.4B", false},  {"", "", true},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " vs " + p.b);
    EXPECT_EQ(MatchmakingSessionPolicy::IsSameMinorVersion(p.a, p.b), p.same);
  }
}

// CompareVersions only says which side is behind and has no result for equality: a tie comes out
// as HostOutdated. Its answer is therefore meaningful only once the versions are known to be
// incompatible.
TEST(VersionRulesTest, CompareVersions) {
  struct Case {
    const char* client;
    const char* host;
    VersionMismatchType result;
  };
  // When both sides parse, the parts are compared as numbers, so 1.10.0 is newer than 1.9.0. If
  // either side does not parse, both are compared as text, which puts "10.0" before "9x" and an
  // empty host version before everything else.
  const Case cases[] = {
      {"1.3.0", "1.4.0", VersionMismatchType::ClientOutdated},
      {"1.4.0", "1.3.9", VersionMismatchType::HostOutdated},
      {"1.4.0", "1.4.0", VersionMismatchType::HostOutdated},
      {"1.4", "1.4.0", VersionMismatchType::ClientOutdated},   // a missing part sorts lower
      {"1.10.0", "1.9.0", VersionMismatchType::HostOutdated},  // numbers, not text
      {"1.4b", "1.4c", VersionMismatchType::ClientOutdated},   // ordinal
      {"1.4c", "1.4b", VersionMismatchType::HostOutdated},
      {"1.4b", "1.4b", VersionMismatchType::HostOutdated},
      {"1.4.0", "", VersionMismatchType::HostOutdated},
      {"10.0", "9x", VersionMismatchType::ClientOutdated},  // "1" < "9" ordinally
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.client) + " vs " + c.host);
    EXPECT_EQ(MatchmakingSessionPolicy::CompareVersions(c.client, c.host), c.result);
  }
}

// The defaults describe a valid, open room with one of its eight seats taken, so a row has to name
// only what makes it different.
net::SessionInfo Session(net::SessionPropertyMap props, int players = 1, bool open = true,
                         bool valid = true) {
  net::SessionInfo s;
  s.IsValid = valid;
  s.Name = "ABCD5";
  s.IsOpen = open;
  s.PlayerCount = players;
  s.MaxPlayers = 8;
  s.Properties = std::move(props);
  return s;
}

TEST(SessionPropertiesTest, CreatePropertiesWritesSevenTypedValuesAndClamps) {
  // The slot counts are out of range on purpose: 9 matchmaking seats are cut to 3 and -2 invite
  // seats are raised to 0.
  auto p =
      MatchmakingSessionPolicy::CreateProperties("1.4.2", RoomLobbyType::Matchmaking, 9, -2, true);
  // The literal picks the stored type: the two versions are strings and the other five values
  // integers. Comparing whole maps also catches a key that was added or dropped.
  net::SessionPropertyMap expected = {
      {"appVer", "1.4.2"}, {"appCompatVer", "1.4"}, {"mmSlots", 3},   {"inviteSlots", 0},
      {"lobbyType", 1},    {"gameStarted", 1},      {"joinProto", 2},
  };
  EXPECT_EQ(p, expected);
  // This call covers the other ends: a version that does not parse is kept as its own
  // compatibility version, and 12 invite seats are cut to 7.
  p = MatchmakingSessionPolicy::CreateProperties("1.4b", RoomLobbyType::Private, 0, 12, false);
  EXPECT_EQ(p.at("appCompatVer").String(), "1.4b");
  EXPECT_EQ(p.at("inviteSlots").Int(), 7);
  EXPECT_EQ(p.at("lobbyType").Int(), 0);
  EXPECT_EQ(p.at("gameStarted").Int(), 0);
}

TEST(SessionPropertiesTest, ReadersTellIntegersFromStrings) {
  auto s = Session({{"mmSlots", "3"}, {"inviteSlots", 2}, {"lobbyType", 7}, {"joinProto", "2"}});
  // The -1 makes it visible that a failed integer read leaves the output untouched.
  int value = -1;
  EXPECT_FALSE(MatchmakingSessionPolicy::TryGetIntProperty(&s, "mmSlots", value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(MatchmakingSessionPolicy::TryGetIntProperty(&s, "inviteSlots", value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(MatchmakingSessionPolicy::TryGetIntProperty(nullptr, "inviteSlots", value));
  // The stored "3" is text, so the reader returns the caller's fallback of 9 rather than
  // converting it.
  EXPECT_EQ(MatchmakingSessionPolicy::GetIntProperty(&s, "mmSlots", 9), 9);
  // Unlike the integer reader, this one writes its output on failure too. Starting from
  // Matchmaking shows the reset to Private.
  RoomLobbyType type = RoomLobbyType::Matchmaking;
  EXPECT_FALSE(MatchmakingSessionPolicy::TryGetLobbyType(&s, type));  // 7 is no kind
  EXPECT_EQ(type, RoomLobbyType::Private);
  EXPECT_FALSE(MatchmakingSessionPolicy::UsesCurrentConnectionProtocol(&s));  // "2" is a string
}

// Compatibility is decided by appCompatVer when it is a string, otherwise by the minor version of
// appVer, and is refused when neither is there. The mismatch direction comes from appVer alone: in
// the first row 1.4.2 against 9.9.9 gives ClientOutdated, although the room is compatible.
TEST(SessionPropertiesTest, CompatibleVersionPrefersTheCompatibilityProperty) {
  struct Case {
    const char* name;
    net::SessionPropertyMap props;
    bool compatible;
    VersionMismatchType mismatch;
  };
  const Case cases[] = {
      {"same compat",
       {{"appCompatVer", "1.4"}, {"appVer", "9.9.9"}},
       true,
       VersionMismatchType::ClientOutdated},
      {"other compat",
       {{"appCompatVer", "1.5"}, {"appVer", "1.4.2"}},
       false,
       VersionMismatchType::HostOutdated},
      {"compat as int falls back to appVer",
       {{"appCompatVer", 14}, {"appVer", "1.4.9"}},
       true,
       VersionMismatchType::ClientOutdated},
      {"appVer only, older host", {{"appVer", "1.3.0"}}, false, VersionMismatchType::HostOutdated},
      {"appVer only, newer host",
       {{"appVer", "1.5.0"}},
       false,
       VersionMismatchType::ClientOutdated},
      {"nothing", {}, false, VersionMismatchType::HostOutdated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Session(c.props);
    EXPECT_EQ(MatchmakingSessionPolicy::IsCompatibleVersion(&s, "1.4.2"), c.compatible);
    EXPECT_EQ(MatchmakingSessionPolicy::GetVersionMismatch(&s, "1.4.2"), c.mismatch);
  }
  EXPECT_FALSE(MatchmakingSessionPolicy::IsCompatibleVersion(nullptr, "1.4.2"));
}

TEST(SessionPropertiesTest, MatchmakingCandidatesAndRoomCodeSeats) {
  const auto good =
      MatchmakingSessionPolicy::CreateProperties("1.4.2", RoomLobbyType::Matchmaking, 2, 3, false);
  // Both helpers change a copy, so each row differs from the good map in exactly one key.
  auto with = [&](const char* key, net::SessionProperty v) {
    auto p = good;
    p[key] = v;
    return p;
  };
  auto without = [&](const char* key) {
    auto p = good;
    p.erase(key);
    return p;
  };
  struct Case {
    const char* name;
    net::SessionInfo session;
    bool candidate;
    bool codeSeat;  // for the session's advertised kind
  };
  // A candidate must pass every check: valid, open, not full, same minor version, matchmaking
  // kind, current protocol, a gameStarted that is the integer 0, and a matchmaking seat. A missing
  // or mistyped gameStarted counts against the room. The room-code check looks only at whether the
  // room is open, has space and, for a matchmaking room, does not advertise 0 invite seats; a
  // missing invite count passes.
  const Case cases[] = {
      {"open matchmaking room", Session(good), true, true},
      {"invalid", Session(good, 1, true, false), false, true},
      {"closed", Session(good, 1, false), false, false},
      {"seven players", Session(good, 7), true, true},
      {"eight players", Session(good, 8), false, false},
      {"other minor", Session(with("appCompatVer", "1.5")), false, true},
      {"private", Session(with("lobbyType", 0)), false, true},
      {"old protocol", Session(with("joinProto", 1)), false, true},
      {"game started", Session(with("gameStarted", 1)), false, true},
      {"gameStarted missing", Session(without("gameStarted")), false, true},
      {"gameStarted as text", Session(with("gameStarted", "0")), false, true},
      {"no matchmaking seat", Session(with("mmSlots", 0)), false, true},
      {"mmSlots missing", Session(without("mmSlots")), false, true},
      {"no invite seat", Session(with("inviteSlots", 0)), true, false},
      {"inviteSlots missing", Session(without("inviteSlots")), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MatchmakingSessionPolicy::IsMatchmakingCandidate(&c.session, "1.4.0"), c.candidate);
    // Left unset because TryGetLobbyType writes it whether or not it succeeds.
    RoomLobbyType kind;
    MatchmakingSessionPolicy::TryGetLobbyType(&c.session, kind);
    EXPECT_EQ(MatchmakingSessionPolicy::HasRoomCodeSlot(&c.session, kind), c.codeSeat);
  }
  // A private room ignores its invite count; a missing session has no seat.
  auto full = Session(with("inviteSlots", 0));
  // The kind passed in decides, not the advertised one: this same map is refused as a matchmaking
  // room in the "no invite seat" row.
  EXPECT_TRUE(MatchmakingSessionPolicy::HasRoomCodeSlot(&full, RoomLobbyType::Private));
  EXPECT_FALSE(MatchmakingSessionPolicy::HasRoomCodeSlot(nullptr, RoomLobbyType::Private));
  EXPECT_FALSE(MatchmakingSessionPolicy::IsMatchmakingCandidate(nullptr, "1.4.0"));
}

TEST(ConnectionTokenTest, CreateAndParse) {
  // A token is protocol, version and intent joined by bars, and its leading 2 is the same number
  // that joinProto advertises. The legacy form is the bare version.
  EXPECT_EQ(MatchmakingConnectionToken::Create("1.4.2", LobbyJoinIntent::RoomCode),
            Bytes("2|1.4.2|0"));
  EXPECT_EQ(MatchmakingConnectionToken::Create("1.4.2", LobbyJoinIntent::Matchmaking),
            Bytes("2|1.4.2|1"));
  EXPECT_EQ(MatchmakingConnectionToken::CreateLegacy("1.4.2"), Bytes("1.4.2"));

  struct Case {
    std::string token;
    bool ok;
    const char* version;
    LobbyJoinIntent intent;
  };
  // Text without a bar is read as a legacy token, whose intent is RoomCode. With a bar there must
  // be exactly three fields, protocol 2 and a known intent number; the version may be any text
  // that is not blank, so "1.4b" passes. The row with an embedded zero byte gives its length of 10
  // because the string would otherwise end before that byte.
  const Case cases[] = {
      {"2|1.4.2|1", true, "1.4.2", LobbyJoinIntent::Matchmaking},
      {"2|1.4.2|0", true, "1.4.2", LobbyJoinIntent::RoomCode},
      {"1.4.2", true, "1.4.2", LobbyJoinIntent::RoomCode},
      {"2|1.4b|+1", true, "1.4b", LobbyJoinIntent::Matchmaking},
      {"3|1.4.2|0", false, "", LobbyJoinIntent::RoomCode},
      {"2|1.4.2|7", false, "", LobbyJoinIntent::RoomCode},
      {"2|1.4.2|-1", false, "", LobbyJoinIntent::RoomCode},
      {"2|1.4.2|x", false, "", LobbyJoinIntent::RoomCode},
      {"2|1.4.2|99999999999", false, "", LobbyJoinIntent::RoomCode},
      {"2|1.4.2", false, "", LobbyJoinIntent::RoomCode},
      {"2|1.4.2|0|", false, "", LobbyJoinIntent::RoomCode},
      {"2||0", false, "", LobbyJoinIntent::RoomCode},
      {"2| \t|1", false, " \t", LobbyJoinIntent::Matchmaking},  // white-space version
      {"   ", false, "   ", LobbyJoinIntent::RoomCode},
      {"", false, "", LobbyJoinIntent::RoomCode},
      {std::string("1.4\xff"), false, "", LobbyJoinIntent::RoomCode},  // not UTF-8
      {std::string("2|1.4.2|0\0", 10), false, "", LobbyJoinIntent::RoomCode},
      {std::string(128, '7'), true, "", LobbyJoinIntent::RoomCode},
      {std::string(129, '7'), false, "", LobbyJoinIntent::RoomCode},  // over 128 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token.substr(0, 20));
    // Both outputs start with wrong values, so a successful parse has to overwrite them; the
    // legacy row must turn Matchmaking into RoomCode.
    std::string version = "stale";
    LobbyJoinIntent intent = LobbyJoinIntent::Matchmaking;
    EXPECT_EQ(MatchmakingConnectionToken::TryParse(Bytes(c.token), version, intent), c.ok);
    // Only successful rows have their version and intent compared.
    if (!c.ok) continue;
    // The row of exactly 128 sevens is a legacy token that is its own version, so the token stands
    // in for the table's column.
    EXPECT_EQ(version, c.token.size() == 128 ? c.token : std::string(c.version));
    EXPECT_EQ(intent, c.intent);
  }
}

TEST(ConnectionTokenTest, AnOversizedTokenIsNotDecoded) {
  // Well-formed in every way but its size.
  std::string version;
  LobbyJoinIntent intent;
  // 2 + 130 + 2 makes 134 bytes, over the limit of 128.
  std::string longToken = "2|" + std::string(130, '1') + "|0";
  EXPECT_FALSE(MatchmakingConnectionToken::TryParse(Bytes(longToken), version, intent));
  EXPECT_EQ(version, "");
}

TEST(FailureMappingTest, TransportReasonsBecomeShutdownReasons) {
  struct Case {
    net::NetDisconnectReason transport;
    net::ShutdownReason shutdown;
  };
  // Several transport reasons share one result: sequence errors, a full send window and unknown
  // causes all become Error.
  const Case cases[] = {
      {net::NetDisconnectReason::Timeout, net::ShutdownReason::ConnectionTimeout},
      {net::NetDisconnectReason::Requested, net::ShutdownReason::ConnectionRefused},
      {net::NetDisconnectReason::SequenceOutOfBounds, net::ShutdownReason::Error},
      {net::NetDisconnectReason::SendWindowFull, net::ShutdownReason::Error},
      {net::NetDisconnectReason::ByRemote, net::ShutdownReason::DisconnectedByRoomLogic},
      {net::NetDisconnectReason::Unknown, net::ShutdownReason::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(net::ToString(c.transport));
    EXPECT_EQ(game::ShutdownReasonForDisconnect(c.transport), c.shutdown);
  }
  // The numbers are fixed.
  EXPECT_EQ(static_cast<int>(net::ShutdownReason::ConnectionTimeout), 18);
  // ShutdownTest spells its expected events with these numbers, such as "failed 18" and "failed
  // 19", so renumbering the enum would break those lists as well.
  EXPECT_EQ(static_cast<int>(net::ShutdownReason::ConnectionRefused), 19);
  EXPECT_EQ(static_cast<int>(net::ShutdownReason::DisconnectedByRoomLogic), 4);
  EXPECT_EQ(game::ToConnectFailedReason(net::NetConnectFailedReason::ServerFull),
            game::ConnectFailedReason::ServerFull);
  EXPECT_EQ(game::ToConnectFailedReason(net::NetConnectFailedReason::Timeout),
            game::ConnectFailedReason::Timeout);
  EXPECT_EQ(game::ToConnectFailedReason(net::NetConnectFailedReason::ServerRefused),
            game::ConnectFailedReason::ServerRefused);
  EXPECT_EQ(game::DescribeShutdownReason(net::ShutdownReason::RoomNotFound), "6 (RoomNotFound)");
}

}  // namespace

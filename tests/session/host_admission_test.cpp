// The host's side: admission of connection requests, the advertisement and the private /
// matchmaking switch, with plain clients sending chosen connection tokens.

#include <gtest/gtest.h>

#include "tests/session/session_fixture.h"

namespace sessiontest {
namespace {

using game::RoomLobbyType;
using Reason = net::ShutdownReason;

// Drives a real hosting peer in a simulated "eu" region and checks who gets a seat, what the host
// logs and what the session list shows. A test opens a room, sends raw joins whose token carries a
// version and a join kind, then compares the returned shutdown reason with the log line and the
// advertised slot counts. The rule behind the numbers is eight seats including the host: a private
// room gives seven to invited players, a matchmaking room three to matchmaking and four to invited
// players. The helpers step extra frames after a batch of joins, because host state and listing
// are read only once they have caught up.
class HostAdmissionTest : public SessionFixture {
 public:
  HostAdmissionTest() : SessionFixture({{"eu", 20}}) {}

  // Joins `count` plain clients with `token`; returns the last start's reason.
  Reason Guests(SessionPeer& host, int count, const std::string& token) {
    // Starts as Error so that a join which never reports a result cannot pass for Ok.
    Reason reason = Reason::Error;
    // The joins share one `reason`, so a refusal early in the batch is overwritten. Callers that
    // need every guest seated also check the player count or slot numbers.
    for (int i = 0; i < count; ++i) RawJoin("eu", host.RoomCode(), token, &reason);
    Frames(3);
    return reason;
  }
  net::SessionInfo Listing(SessionPeer& host) {
    // Searching with the room code finds private rooms too, while `List("eu")` without a code
    // leaves them out. The slot checks on private rooms depend on this.
    auto list = List("eu", host.RoomCode());
    // A fatal assertion needs a void function, so this one is non-fatal and the empty list is
    // handled on the next line.
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? net::SessionInfo{} : list[0];
  }
  std::string MatchmakingHost(SessionPeer& p) {
    p.MM().TryFindMatchmakingSession();
    // The event "mm result 0" marks that no room was found and the peer now waits in its own.
    // Requests sent before it could meet a room that is not up yet.
    EXPECT_TRUE(StepUntil([&] { return p.Has("mm result 0"); }, 30)) << p.Log();
    return p.RoomCode();
  }
};

// The two tokens differ only in the last field: 0 is a room-code join, which takes an invite seat,
// and 1 is a matchmaking join.
constexpr const char* kCode = "2|1.4.2|0";
constexpr const char* kMm = "2|1.4.2|1";

TEST_F(HostAdmissionTest, ConnectionRequestsAreCheckedAgainstTokenVersionAndSeats) {
  SessionPeer& host = AddPeer("host");
  HostRoom(host);
  struct Case {
    const char* token;
    Reason reason;
    const char* log;  // "" = no log line
  };
  // Only the first two version parts have to match: 1.4.9 gets into a 1.4.2 host, 1.5.0 does not.
  // An empty token or a leading 3 is refused without a log line. Control characters are dropped
  // before the client's version is logged, so "1.4\x01\x1b[2J" appears as "1.4[2J".
  const Case cases[] = {
      {"", Reason::ConnectionRefused, ""},
      {"3|1.4.2|0", Reason::ConnectionRefused, ""},
      {"2|1.5.0|0", Reason::ConnectionRefused,
       "[MatchMaker] Version mismatch. Client: 1.5.0, host: 1.4.2"},
      {"2|1.4\x01\x1b[2J|0", Reason::ConnectionRefused,
       "[MatchMaker] Version mismatch. Client: 1.4[2J, host: 1.4.2"},
      {kMm, Reason::ConnectionRefused,
       "[MatchMaker] Connection refused: Private rooms only accept room-code joins."},
      {"2|1.4.9|0", Reason::Ok, ""},
      {"1.4.0", Reason::Ok, ""},  // legacy: a room-code join
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // Without clearing, a refusal logged for an earlier case could satisfy this one or break a
    // case that expects silence.
    host.app->GetLog().Clear();
    Reason reason = Reason::Error;
    RawJoin("eu", host.RoomCode(), c.token, &reason);
    EXPECT_EQ(reason, c.reason);
    if (*c.log) {
      EXPECT_TRUE(host.Logged(c.log)) << host.Log();
    } else {
      EXPECT_FALSE(host.Logged("[MatchMaker] Version mismatch")) << host.Log();
      EXPECT_FALSE(host.Logged("[MatchMaker] Connection refused")) << host.Log();
    }
  }
  Frames(3);
  // The host plus the two admitted cases makes 3; the five refused ones leave no player behind.
  EXPECT_EQ(host.Runner()->ActivePlayers().size(), 3u);
  EXPECT_EQ(host.MM().SlotTracker().CountPending(), 0);  // both joins confirmed
}

TEST_F(HostAdmissionTest, APrivateRoomFillsUpToEightAndIsThenNotOpen) {
  SessionPeer& host = AddPeer("host");
  HostRoom(host);
  // Seven guests and the host make 8, so the last free seat is gone.
  EXPECT_EQ(Guests(host, 7, kCode), Reason::Ok);
  EXPECT_TRUE(
      host.Logged("[MatchMaker] Room type: Private, players: 8/8, matchmaking slots: 0, "
                  "invite slots: 0, game started: False"));
  EXPECT_FALSE(host.Runner()->SessionInfo().IsOpen());
  // Starts as Ok, the value the check rejects, so an unanswered join fails the test. Any reason
  // other than Ok is accepted here.
  Reason reason = Reason::Ok;
  RawJoin("eu", host.RoomCode(), kCode, &reason);
  EXPECT_NE(reason, Reason::Ok);
  // One leaves: open again.
  raw_[0]->runner->Shutdown();
  raw_[0]->runner = nullptr;
  ASSERT_TRUE(StepUntil([&] { return host.Runner()->SessionInfo().IsOpen(); }));
  // Seven of eight seats are taken again, which leaves one, and a private room offers it as an
  // invite slot.
  EXPECT_EQ(Listing(host).Properties.at("inviteSlots").Int(), 1);
}

TEST_F(HostAdmissionTest, AMatchmakingRoomSplitsItsSeats) {
  SessionPeer& host = AddPeer("host");
  MatchmakingHost(host);
  EXPECT_EQ(Guests(host, 3, kMm), Reason::Ok);  // host + 3 matchmaking players
  host.app->GetLog().Clear();
  Reason reason = Reason::Ok;
  // A fourth matchmaking guest is turned away although four invite seats are free: matchmaking
  // joins do not spill over into them.
  RawJoin("eu", host.RoomCode(), kMm, &reason);
  EXPECT_EQ(reason, Reason::ConnectionRefused);
  EXPECT_TRUE(host.Logged("[MatchMaker] Connection refused: All matchmaking slots are occupied."));
  EXPECT_EQ(Guests(host, 4, kCode), Reason::Ok);  // four invited players still fit
  EXPECT_TRUE(
      host.Logged("[MatchMaker] Room type: Matchmaking, players: 8/8, matchmaking "
                  "slots: 0, invite slots: 0, game started: False"));
  EXPECT_EQ(host.Runner()->ActivePlayers().size(), 8u);
}

TEST_F(HostAdmissionTest, InvitedSeatsOfAMatchmakingRoomRunOut) {
  SessionPeer& host = AddPeer("host");
  MatchmakingHost(host);
  EXPECT_EQ(Guests(host, 4, kCode), Reason::Ok);
  host.app->GetLog().Clear();
  Reason reason = Reason::Ok;
  // The reverse of the split: a fifth invited player is refused while three matchmaking seats stay
  // open, as the listing below confirms.
  RawJoin("eu", host.RoomCode(), kCode, &reason);
  EXPECT_EQ(reason, Reason::ConnectionRefused);
  EXPECT_TRUE(host.Logged("[MatchMaker] Connection refused: All invite slots are occupied."));
  auto listing = Listing(host);
  EXPECT_EQ(listing.Properties.at("inviteSlots").Int(), 0);
  EXPECT_EQ(listing.Properties.at("mmSlots").Int(), 3);
}

TEST_F(HostAdmissionTest, AfterAGameStartedOnlyRoomCodeJoinsAreAdmitted) {
  SessionPeer& host = AddPeer("host");
  MatchmakingHost(host);
  // Nobody has joined yet, so three matchmaking slots were open. Closing drops them to 0 and sets
  // the started flag, but leaves the room itself running.
  host.In([&] { host.MM().CloseMatchmakingBecauseGameStarted(); });
  EXPECT_TRUE(
      host.Logged("[MatchMaker] The game started. This room is no longer a matchmaking "
                  "candidate, but room-code joins remain available."));
  Frames(3);
  auto listing = Listing(host);
  EXPECT_EQ(listing.Properties.at("mmSlots").Int(), 0);
  EXPECT_EQ(listing.Properties.at("gameStarted").Int(), 1);
  Reason reason = Reason::Ok;
  RawJoin("eu", host.RoomCode(), kMm, &reason);
  EXPECT_EQ(reason, Reason::ConnectionRefused);
  EXPECT_TRUE(host.Logged(
      "[MatchMaker] Connection refused: Matchmaking is closed because the game started."));
  // `reason` still holds the refusal from the join before, so Ok can only come from this one.
  RawJoin("eu", host.RoomCode(), kCode, &reason);
  EXPECT_EQ(reason, Reason::Ok);
  // And a player joining by code through its session manager gets in too.
  SessionPeer& friendPeer = AddPeer("friend");
  JoinRoom(friendPeer, host.RoomCode());
  // The room keeps its Matchmaking type after closing; it does not turn private.
  EXPECT_EQ(friendPeer.MM().CurrentLobbyType(), RoomLobbyType::Matchmaking);
}

TEST_F(HostAdmissionTest, SetRoomPrivateRefusesMatchmakingWithFiveInvitedPlayers) {
  SessionPeer& host = AddPeer("host");
  HostRoom(host);
  game::LobbyInfo* lobby = host.app->Singleton<game::LobbyInfo>();
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(lobby->isPrivateLobby.Get());  // copied in when the lobby object spawned
  EXPECT_FALSE(lobby->isMatchmakingRoom.Get());

  EXPECT_EQ(Guests(host, 4, kCode), Reason::Ok);
  // The four guests joined by code and count as invited, which is exactly the limit. After the
  // switch they fill the four invite seats and three matchmaking seats open up, hence 5/8, 3 and
  // 0.
  host.In([&] { host.MM().SetRoomPrivate(false); });
  EXPECT_EQ(host.MM().CurrentLobbyType(), RoomLobbyType::Matchmaking);
  EXPECT_FALSE(lobby->isPrivateLobby.Get());
  EXPECT_TRUE(lobby->isMatchmakingRoom.Get());
  EXPECT_TRUE(
      host.Logged("[MatchMaker] Room type: Matchmaking, players: 5/8, matchmaking "
                  "slots: 3, invite slots: 0, game started: False"));
  Frames(3);
  EXPECT_EQ(List("eu").size(), 1u);  // now listed

  host.In([&] { host.MM().SetRoomPrivate(true); });
  EXPECT_EQ(host.MM().CurrentLobbyType(), RoomLobbyType::Private);
  Frames(3);
  EXPECT_TRUE(List("eu").empty());

  // The room is unlisted again but still takes code joins. This fifth invited player is one more
  // than a matchmaking room can hold.
  EXPECT_EQ(Guests(host, 1, kCode), Reason::Ok);  // five invited players
  host.app->GetLog().Clear();
  host.In([&] { host.MM().SetRoomPrivate(false); });
  // A refused switch changes nothing: both the session manager's type and the lobby object's flag
  // stay private.
  EXPECT_EQ(host.MM().CurrentLobbyType(), RoomLobbyType::Private);
  EXPECT_TRUE(lobby->isPrivateLobby.Get());
  EXPECT_TRUE(
      host.Logged("[MatchMaker] The room cannot become a matchmaking room because more "
                  "than four invited players are already connected."));
}

}  // namespace
}  // namespace sessiontest

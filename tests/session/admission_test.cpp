// Seat counting, reservations and the host's admission rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/matchmaking_connection_token.h"
#include "core/session/matchmaking_slot_tracker.h"

namespace {

using game::LobbyJoinIntent;
using game::MatchmakingSlotTracker;
using game::RoomLobbyType;
using game::RoomSeat;

// Connection tokens are raw bytes, so the text is copied without a terminating zero; an empty text
// gives an empty token.
std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The host plus guests, each described by its token text.
std::vector<RoomSeat> Room(std::vector<std::string> guestTokens) {
  // The host is the local player and carries no token, which is enough for it to count as
  // matchmaking.
  std::vector<RoomSeat> seats{{net::PlayerRef(1), true, {}}};
  int id = 2;
  // Guests are remote players numbered from 2, so a room made from n tokens has n + 1 active
  // seats.
  for (auto& t : guestTokens) seats.push_back({net::PlayerRef(id++), false, Bytes(t)});
  return seats;
}

std::vector<std::string> Repeat(const std::string& token, int n) {
  return std::vector<std::string>(static_cast<size_t>(n), token);
}

// The two tokens differ only in the last field: 1 is read as a matchmaking join and 0 as a
// room-code join.
constexpr const char* kMm = "2|1.4.2|1";
constexpr const char* kCode = "2|1.4.2|0";

TEST(AdmissionTest, CountPlayersByIntent) {
  // Starting at -1 makes the test fail if CountPlayers leaves a result unset.
  int mm = -1, invited = -1;
  MatchmakingSlotTracker::CountPlayers(Room({kMm, kCode, "1.4.2", "garbage|x", ""}), mm, invited);
  EXPECT_EQ(mm, 2);       // the host and one matchmaking guest
  EXPECT_EQ(invited, 4);  // room code, legacy, unparsable, empty
  // A local player always counts as matchmaking, whatever its token says.
  std::vector<RoomSeat> seats{{net::PlayerRef(1), true, Bytes(kCode)}};
  // The results are overwritten, not added to: they go from 2 and 4 to 1 and 0.
  MatchmakingSlotTracker::CountPlayers(seats, mm, invited);
  EXPECT_EQ(mm, 1);
  EXPECT_EQ(invited, 0);
}

// Pending reservations count like taken seats. A room holds 8 in all, and a matchmaking room
// splits them into 4 matchmaking seats, the host's included, and 4 invite seats. Closing a room
// turns away matchmaking joins but still lets room codes in.
TEST(AdmissionTest, CanAcceptFollowsTheSeatRules) {
  struct Case {
    const char* name;
    std::vector<RoomSeat> seats;
    RoomLobbyType kind;
    LobbyJoinIntent intent;
    bool closed;
    std::vector<LobbyJoinIntent> pending;
    const char* refusal;  // "" = accepted
  };
  using I = LobbyJoinIntent;
  // The neighbouring rows sit on either side of a limit. The host, 2 matchmaking guests and 1
  // pending matchmaking join make 4 and refuse the next, while a pending room code in its place
  // leaves that count at 3. In the last row 7 active and 1 pending make 8, and the 3 invited and 1
  // pending also fill the invite seats, so the reason shows that the whole room is checked first.
  const Case cases[] = {
      {"private, room code", Room({}), RoomLobbyType::Private, I::RoomCode, false, {}, ""},
      {"private, matchmaking",
       Room({}),
       RoomLobbyType::Private,
       I::Matchmaking,
       false,
       {},
       "Private rooms only accept room-code joins."},
      {"private, 7 active + 1 pending",
       Room(Repeat(kCode, 6)),
       RoomLobbyType::Private,
       I::RoomCode,
       false,
       {I::RoomCode},
       "Room is full."},
      {"private, 7 active",
       Room(Repeat(kCode, 6)),
       RoomLobbyType::Private,
       I::RoomCode,
       false,
       {},
       ""},
      {"private, 8 active",
       Room(Repeat(kCode, 7)),
       RoomLobbyType::Private,
       I::RoomCode,
       false,
       {},
       "Room is full."},
      {"mm room, host + 3 mm guests, mm join",
       Room(Repeat(kMm, 3)),
       RoomLobbyType::Matchmaking,
       I::Matchmaking,
       false,
       {},
       "All matchmaking slots are occupied."},
      {"mm room, host + 2 mm guests + 1 pending mm",
       Room(Repeat(kMm, 2)),
       RoomLobbyType::Matchmaking,
       I::Matchmaking,
       false,
       {I::Matchmaking},
       "All matchmaking slots are occupied."},
      {"mm room, host + 2 mm guests, pending code",
       Room(Repeat(kMm, 2)),
       RoomLobbyType::Matchmaking,
       I::Matchmaking,
       false,
       {I::RoomCode},
       ""},
      {"mm room, host + 3 mm guests, code join",
       Room(Repeat(kMm, 3)),
       RoomLobbyType::Matchmaking,
       I::RoomCode,
       false,
       {},
       ""},
      {"mm room, 3 invited + 1 pending code",
       Room(Repeat(kCode, 3)),
       RoomLobbyType::Matchmaking,
       I::RoomCode,
       false,
       {I::RoomCode},
       "All invite slots are occupied."},
      {"mm room, 4 invited (one legacy)",
       Room({kCode, kCode, kCode, "1.4.2"}),
       RoomLobbyType::Matchmaking,
       I::RoomCode,
       false,
       {},
       "All invite slots are occupied."},
      {"mm room, 3 invited",
       Room(Repeat(kCode, 3)),
       RoomLobbyType::Matchmaking,
       I::RoomCode,
       false,
       {},
       ""},
      {"mm room closed, mm join",
       Room({}),
       RoomLobbyType::Matchmaking,
       I::Matchmaking,
       true,
       {},
       "Matchmaking is closed because the game started."},
      {"mm room closed, code join",
       Room({}),
       RoomLobbyType::Matchmaking,
       I::RoomCode,
       true,
       {},
       ""},
      {"mm room, full before seats",
       Room({kMm, kMm, kMm, kCode, kCode, kCode}),
       RoomLobbyType::Matchmaking,
       I::RoomCode,
       false,
       {I::RoomCode},
       "Room is full."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own tracker, and its clock stands still so that no reservation expires.
    MatchmakingSlotTracker tracker([] { return 0.0; });
    for (auto p : c.pending) tracker.Reserve(p);
    // An accepted join must clear the reason, so the old text has to be gone in those cases too.
    std::string reason = "stale";
    bool ok = tracker.CanAccept(c.seats, c.kind, c.intent, c.closed, reason);
    EXPECT_EQ(ok, *c.refusal == '\0');
    EXPECT_EQ(reason, c.refusal);
  }
}

TEST(AdmissionTest, ReservationsExpireAfterFifteenSecondsAndConfirmRemovesOne) {
  double now = 100;
  MatchmakingSlotTracker tracker([&] { return now; });
  // Six active and two pending fill the 8 seats; once one reservation expires, 6 + 1 = 7 leaves
  // room.
  auto seats = Room(Repeat(kCode, 5));  // 6 active
  std::string reason;
  tracker.Reserve(LobbyJoinIntent::RoomCode);
  now = 101;
  tracker.Reserve(LobbyJoinIntent::RoomCode);
  EXPECT_FALSE(
      tracker.CanAccept(seats, RoomLobbyType::Private, LobbyJoinIntent::RoomCode, false, reason));
  EXPECT_EQ(reason, "Room is full.");
  // The first reservation was made at 100 and is 14.99 s old, so it still holds its seat.
  now = 114.99;
  EXPECT_FALSE(
      tracker.CanAccept(seats, RoomLobbyType::Private, LobbyJoinIntent::RoomCode, false, reason));
  now = 115;  // the first one expires at exactly 115
  EXPECT_TRUE(
      tracker.CanAccept(seats, RoomLobbyType::Private, LobbyJoinIntent::RoomCode, false, reason));
  // No explicit clean-up has been called yet, so the expired entry is already left out of the
  // count here.
  EXPECT_EQ(tracker.CountPending(), 1);
  // The second reservation, made at 101, reaches 15 s now.
  now = 116;
  tracker.RemoveExpiredReservations();
  EXPECT_EQ(tracker.CountPending(), 0);

  // ConfirmJoined drops the first reservation of the joined player's intent.
  tracker.Reserve(LobbyJoinIntent::Matchmaking);
  tracker.Reserve(LobbyJoinIntent::RoomCode);
  tracker.Reserve(LobbyJoinIntent::Matchmaking);
  // The list goes from matchmaking, room code, matchmaking to room code, matchmaking: one entry
  // goes, and the others keep their order.
  tracker.ConfirmJoined(Bytes(kMm));
  ASSERT_EQ(tracker.CountPending(), 2);
  EXPECT_EQ(tracker.Reservations()[0].Intent, LobbyJoinIntent::RoomCode);
  EXPECT_EQ(tracker.CountPending(LobbyJoinIntent::Matchmaking), 1);
  // This differs from CountPlayers, which seats a guest with an unreadable token as invited. Here
  // such a token must not use up another player's reservation.
  tracker.ConfirmJoined(Bytes("not|a|token"));  // does not parse: nothing
  EXPECT_EQ(tracker.CountPending(), 2);
  tracker.ConfirmJoined(Bytes("1.4.2"));  // legacy: room code
  EXPECT_EQ(tracker.CountPending(LobbyJoinIntent::RoomCode), 0);
  // The matchmaking reservation that is left must not be taken in place of a room-code one.
  tracker.ConfirmJoined(Bytes(kCode));  // none left of that intent
  EXPECT_EQ(tracker.CountPending(), 1);
  tracker.Reset();
  EXPECT_EQ(tracker.CountPending(), 0);
}

}  // namespace

// The seat kit every game sets up with: the host's plan (players, then bots), the list each peer
// keeps in seat order, the set-up wait that recounts who is still owed and gives up after a
// time-out, and the records built from the seats present. The band game is the kit's plainest
// user, so the multi-peer cases run it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/room/in_game_user_data_container.h"
#include "core/room/seat_plan.h"
#include "core/room/seat_roster.h"
#include "core/room/set_up_wait.h"
#include "games/band/game_logic.h"
#include "games/band/gc_our_band.h"
#include "games/band/player_controller.h"
#include "net/network_runner.h"
#include "tests/support/game_room_fixture.h"

namespace roomtest {
namespace {

using game::BotIds;
using game::PlannedSeat;
using game::OurBand::GameLogic;
using game::OurBand::GC_OurBand;
using game::OurBand::PlayerController;

// Reduces a plan to its authorities' ids so a whole case compares as one list. Seat numbers and
// bot flags are lost here, so the test checks them separately.
std::vector<int> Ids(const std::vector<PlannedSeat>& plan) {
  std::vector<int> ids;
  for (const PlannedSeat& s : plan) ids.push_back(s.authority.PlayerId());
  return ids;
}

TEST(SeatPlan, PlayersThenBotsWithEachGamesIdRule) {
  const std::vector<net::PlayerRef> two{net::PlayerRef(1), net::PlayerRef(3)};
  // The id rule shows in the expected lists. Counting by seat, the bots behind two players sit in
  // seats 2 and 3 and get 1002 and 1003; counting by bot, the same two start at the base itself,
  // 1000 and 1001. The last flag gives a bot the authority id 0 in place of a number from the
  // base.
  const struct {
    const char* name;
    std::vector<net::PlayerRef> players;
    int bots;
    BotIds ids;
    std::vector<int> expected;
  } cases[] = {
      {"players only", two, 0, {}, {1, 3}},
      {"bots by seat", two, 2, {}, {1, 3, 1002, 1003}},
      {"bots by number", two, 2, {1000, BotIds::Counting::Bot, false}, {1, 3, 1000, 1001}},
      {"another base", {net::PlayerRef(1)}, 2, {100, BotIds::Counting::Bot, false}, {1, 100, 101}},
      {"bots no peer owns", {net::PlayerRef(1)}, 1, {1000, BotIds::Counting::Seat, true}, {1, 0}},
      {"never past the cap", two, 40, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PlannedSeat> plan = game::PlanSeats(c.players, c.bots, c.ids);
    // An empty expected list marks the cap case: 2 players and 40 bots ask for 42 seats, and only
    // the size of the plan is compared.
    if (c.expected.empty()) {
      EXPECT_EQ(plan.size(), static_cast<size_t>(game::kMaxSeats));
      continue;
    }
    EXPECT_EQ(Ids(plan), c.expected);
    // The seat number must equal the position in the plan, and no bot may come before a player:
    // with two players, positions 0 and 1 are players and 2 onward are bots.
    for (size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(plan[i].seat, static_cast<int>(i));
      EXPECT_EQ(plan[i].bot, i >= c.players.size());
    }
  }
}

TEST(SeatCount, OwedSeatsAgainstArrivals) {
  const std::vector<PlannedSeat> plan{{net::PlayerRef(1), 0, false},
                                      {net::PlayerRef(2), 1, false},
                                      {net::PlayerRef(1002), 2, true}};
  // Player 2 has left the room.
  auto owed = [](const PlannedSeat& s) { return s.bot || s.authority != net::PlayerRef(2); };
  // The arrived lists hold seat numbers, not player ids. With player 2 gone, seats 0 and 2 are
  // owed: {0} gives 1 of 2, and {0, 1, 2} still gives 2 of 2 because seat 1 no longer counts. An
  // empty plan is not complete although nothing is owed, so a wait cannot end before the plan is
  // known.
  const struct {
    const char* name;
    std::vector<PlannedSeat> plan;
    std::vector<int> arrived;
    int owedSeats, arrivedSeats;
    bool complete;
  } cases[] = {
      {"no plan yet", {}, {0, 1, 2}, 0, 0, false},
      {"the bot is missing", plan, {0}, 2, 1, false},
      {"the leaver is not waited for", plan, {0, 2}, 2, 2, true},
      {"a leaver that came counts nothing", plan, {0, 1, 2}, 2, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const game::SeatCount count = game::CountSeats(c.plan, c.arrived, owed);
    EXPECT_EQ(count.owed, c.owedSeats);
    EXPECT_EQ(count.arrived, c.arrivedSeats);
    EXPECT_EQ(count.complete, c.complete);
  }
}

// A stand-in seat: only its number matters to the roster.
struct Seat {
  int number = 0;
};

TEST(SeatRoster, KeepsSeatOrderChecksNumbersAndHoldsMessagesUntilSeated) {
  // The roster edits this caller-owned vector in place, so the test can compare it directly after
  // each change.
  std::vector<Seat*> list;
  game::SeatRoster<Seat> roster(list, [](const Seat& s) { return s.number; });
  Seat s0, s1, s2, bad, far;
  s0.number = 0;
  s1.number = 1;
  s2.number = 2;
  bad.number = -1;
  // The first number past the valid range, which runs from 0 to kMaxSeats - 1.
  far.number = game::kMaxSeats;
  // Added as 2, 0, 1, so the sorted list below can only come from the seat numbers, not from
  // arrival order.
  EXPECT_TRUE(roster.Add(&s2));
  EXPECT_TRUE(roster.Add(&s0));
  EXPECT_TRUE(roster.Add(&s1));
  // A duplicate, a number out of range on either side and null are each turned down, and the list
  // stays as it was.
  EXPECT_FALSE(roster.Add(&s1));
  EXPECT_FALSE(roster.Add(&bad));
  EXPECT_FALSE(roster.Add(&far));
  EXPECT_FALSE(roster.Add(nullptr));
  EXPECT_EQ(list, (std::vector<Seat*>{&s0, &s1, &s2}));
  EXPECT_EQ(roster.At(2), &s2);
  EXPECT_EQ(roster.At(3), nullptr);
  EXPECT_EQ(roster.At(-1), nullptr);
  EXPECT_EQ(roster.BySeat(1), &s1);

  std::vector<std::string> ran;
  // A callback given before seating is held back, then runs ahead of one given afterwards.
  roster.WhenSeated([&] { ran.push_back("early"); });
  EXPECT_TRUE(ran.empty());
  roster.SetSeated(true);
  roster.WhenSeated([&] { ran.push_back("late"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "late"}));

  // Removing s1 returns 1, and a second removal returns -1 without touching the list. The seats
  // left keep their own numbers, 0 and 2, so gaps are allowed.
  EXPECT_EQ(roster.Remove(&s1), 1);
  EXPECT_EQ(roster.Remove(&s1), -1);
  EXPECT_EQ(list, (std::vector<Seat*>{&s0, &s2}));
}

class SeatKitTest : public GameRoomFixture {
 protected:
  // Null while the peer has no loader, no controller yet or another game's controller, so polling
  // code can read null as "not yet".
  static GameLogic* Logic(RoomPeer& p) {
    auto* gc = p.Loader() ? dynamic_cast<GC_OurBand*>(p.Loader()->currentGameController) : nullptr;
    return gc ? gc->gameLogic : nullptr;
  }
  static bool Ready(RoomPeer& p) {
    GameLogic* logic = Logic(p);
    return logic && logic->isGameReady;
  }
  // The input authorities of a peer's seats, in its list order.
  static std::vector<int> SeatIds(RoomPeer& p) {
    // Logic is dereferenced unchecked: call this only once the peer's game logic exists, as it
    // does after Ready has held.
    std::vector<int> ids;
    for (PlayerController* seat : Logic(p)->allPlayers)
      ids.push_back(seat->Object()->InputAuthority().PlayerId());
    return ids;
  }
};

TEST_F(SeatKitTest, EveryPeerSeatsInTheHostsOrderAndWaitsOnlyForWhoIsStillOwed) {
  enum class Twist { None, ClientLeavesAfterItsSeatSpawned, SeatNeverArrives };
  const struct {
    const char* name;
    int players;
    Twist twist;
    // The seats expected in the list at the end, not those planned: the last case plans five and
    // still ends with four.
    size_t seats;
  } cases[] = {
      {"players only", 4, Twist::None, 4},
      {"players and bots", 2, Twist::None, 4},
      {"a client leaves after its seat spawned", 3, Twist::ClientLeavesAfterItsSeatSpawned, 3},
      {"a seat that never arrives", 2, Twist::SeatNeverArrives, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame("band", c.players);
    RoomPeer& host = HostPeer();
    if (c.twist == Twist::ClientLeavesAfterItsSeatSpawned) {
      // The last client goes as soon as the host has spawned its seat.
      RoomPeer& leaver = *peers_.back();
      const net::PlayerRef gone = leaver.Me();
      // Leaving only after the host lists the seat makes this a seat that was spawned and then
      // given up, not one that was never made.
      ASSERT_TRUE(StepUntil([&] {
        GameLogic* logic = Logic(host);
        if (!logic) return false;
        for (PlayerController* seat : logic->allPlayers)
          if (seat->Object()->InputAuthority() == gone) return true;
        return false;
      }));
      Leave(leaver);
    }
    if (c.twist == Twist::SeatNeverArrives) {
      // The host's plan names one more bot than it spawns (before any peer has looked at it).
      ASSERT_TRUE(StepUntil([&] { return host.Loader()->currentGameController != nullptr; }));
      // The extra bot takes the next free seat number, so the plan stays numbered by position.
      // Nothing spawns for id 1099, so the count stays one short and only the time-out can end the
      // wait.
      host.In([&] {
        auto* gc = host.Loader()->currentGameController;
        std::vector<PlannedSeat> plan = game::ReadSeatPlan(*gc);
        plan.push_back({net::PlayerRef(1099), static_cast<int>(plan.size()), true});
        game::RecordSeatPlan(*gc, plan);
      });
    }
    // Gathered after the leave, so the loop below does not wait for the peer that went.
    std::vector<RoomPeer*> here = Running();
    // The case with the missing seat must outlast the set-up time-out, with 3 to spare.
    const double limit = c.twist == Twist::SeatNeverArrives ? GameLogic::kSetUpTimeout + 3 : 4;
    ASSERT_TRUE(StepUntil(
        [&] {
          for (RoomPeer* p : here)
            if (!Ready(*p)) return false;
          return true;
        },
        limit));
    Frames(10);
    const std::vector<int> hostOrder = SeatIds(host);
    for (RoomPeer* p : here) {
      SCOPED_TRACE(p->app->Options().name);
      GameLogic& logic = *Logic(*p);
      EXPECT_EQ(SeatIds(*p), hostOrder);
      ASSERT_EQ(logic.allPlayers.size(), c.seats);
      // Every seat has its named record (a leaver's stays for the end step).
      for (size_t i = 0; i < c.seats; ++i) {
        // Strictly rising indices rule out a seat listed twice, while still allowing a gap.
        if (i > 0) {
          EXPECT_LT(logic.allPlayers[i - 1]->playerIndex, logic.allPlayers[i]->playerIndex);
        }
        const net::PlayerRef owner = logic.allPlayers[i]->Object()->InputAuthority();
        // Counting matches, instead of stopping at the first, makes a duplicate record fail as
        // well as a missing or unnamed one.
        int records = 0;
        for (const game::InGameUserDataContainer* record : logic.allPlayerInGameData)
          if (record->playerRef == owner && !record->nickName.empty()) ++records;
        EXPECT_EQ(records, 1) << "seat " << i;
      }
      // Zero in the other cases shows that their set-up ended by the count and not by the
      // time-out.
      EXPECT_EQ(p->Logged("[OurBand] Set-up goes on after"),
                c.twist == Twist::SeatNeverArrives ? 1u : 0u);
    }
    // All cases share one fixture, so each must take its room down before the next StartGame. The
    // runner check skips a peer that has none, and host_ is reset along with the peers so it does
    // not carry over.
    for (auto& p : peers_)
      if (p->runner) Leave(*p);
    Frames(5);
    peers_.clear();
    host_ = nullptr;
  }
}

}  // namespace
}  // namespace roomtest

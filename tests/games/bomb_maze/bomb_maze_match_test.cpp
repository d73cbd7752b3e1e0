// Whole bomb maze matches on the loopback cloud: bots playing every seat, to the podium.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/room/in_game_user_data_container.h"
#include "games/bomb_maze/ai_controller.h"
#include "games/bomb_maze/power_ups.h"
#include "tests/games/bomb_maze/bomb_maze_fixture.h"

namespace roomtest {
namespace {

using game::GamePhase;

TEST_F(BombMazeFixture, ABotsOnlyMatchPlaysToThePodium) {
  StartMaze(1);
  RoomPeer& host = HostPeer();
  auto* logic = Logic(host);
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->spawnedPlayers.size(), 4u);
  ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::End; }, 300))
      << "alive " << logic->AlivePlayerCount();
  Frames(5);
  EXPECT_NE(EndReport(host), "") << testing::PrintToString(host.events);
}

// A host and two clients, a bot playing each of their seats and one more for the fourth: every
// peer builds the same maze, replays the same explosions into the same grid and shows the same
// podium. The bots play until crates have gone (a whole match takes minutes on three Apps); then
// the host lets the seats fall one by one, the last one standing wins.
TEST_F(BombMazeFixture, EveryPeerOfAThreePeerMatchSeesTheSameGridAndTheSameWinner) {
  StartMaze(3);
  auto grid = [](RoomPeer& p) {
    std::string cells;
    auto* logic = Logic(p);
    const game::Vadiduriz::TerrainTextureManager* t = logic ? logic->terrainManager : nullptr;
    if (!t) return cells;
    for (int y = 0; y < t->height; ++y)
      for (int x = 0; x < t->width; ++x)
        cells += static_cast<char>('0' + static_cast<int>(t->GetCellType(x, y)));
    return cells;
  };
  RoomPeer& host = HostPeer();
  const std::string start = grid(host);
  ASSERT_EQ(start.size(), 625u);
  for (auto& p : peers_) {
    SCOPED_TRACE(p->Me().PlayerId());
    EXPECT_EQ(Logic(*p)->spawnedPlayers.size(), 4u);
    EXPECT_EQ(grid(*p), start);
  }
  auto* logic = Logic(host);
  // Crates gone, and no blast spreading anywhere for a sixth of a second (what the host
  // exploded has reached the clients).
  int quiet = 0;
  ASSERT_TRUE(StepUntil(
      [&] {
        bool spreading = false;
        for (auto& p : peers_) spreading |= Logic(*p)->terrainManager->RunningExplosions() > 0;
        quiet = spreading ? 0 : quiet + 1;
        return quiet >= 10 && grid(host) != start;
      },
      90))
      << "no crate went";
  for (auto& p : peers_) {
    SCOPED_TRACE(p->Me().PlayerId());
    EXPECT_EQ(grid(*p), grid(host));
  }
  auto allEnded = [&] {
    for (auto& p : peers_)
      if (p->Phase() != GamePhase::End) return false;
    return true;
  };
  for (size_t seat = 0; seat < 4 && !allEnded(); ++seat) {
    auto* player = logic->spawnedPlayers[seat];
    if (player && !player->isPlayerDead && logic->AlivePlayerCount() > 1)
      host.In([&] { player->RPC_PlayerDied(); });
    Frames(30);
  }
  ASSERT_TRUE(StepUntil(allEnded, 20)) << "alive " << logic->AlivePlayerCount();
  Frames(30);
  const std::string end = EndReport(host);
  ASSERT_NE(end, "");
  for (auto& p : peers_) EXPECT_EQ(EndReport(*p), end);
}

// Seats fill to four, or to eight from five players on, the larger maze above four.
TEST(BombMazeSeats, BotsFillToFourOrEightSeatsAndTheLargeMazeTakesMoreThanFour) {
  using game::Vadiduriz::GameLogic;
  const struct {
    int humans, bots, group;
  } cases[] = {{1, 3, 0}, {2, 2, 0}, {3, 1, 0}, {4, 0, 0}, {5, 3, 1},
               {6, 2, 1}, {7, 1, 1}, {8, 0, 1}, {9, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(GameLogic::BotCount(c.humans), c.bots) << c.humans;
    EXPECT_EQ(GameLogic::LevelGroupFor(c.humans), c.group) << c.humans;
  }
}

// The seat with seat number `seat` in a peer's list, or null.
game::Vadiduriz::VadidurizPlayerController* Seat(game::Vadiduriz::GameLogic& logic, int seat) {
  for (auto* p : logic.spawnedPlayers)
    if (p->inGamePlayerIndex.Get() == seat) return p;
  return nullptr;
}

// A player who leaves ranks after every seat still here. Two players and two bots: the bots
// fall, then the client leaves, and the end test runs on the leave (the host is last standing).
// Three players and a bot: the host falls, the first client leaves alive (ahead of the winner in
// seat order), then the bot falls and the second client wins.
TEST_F(BombMazeFixture, APlayerWhoLeavesRanksAfterEveryoneStillHere) {
  const struct {
    int players;
    std::vector<int> fallBefore, fallAfter;
    int aliveBeforeTheLeave;
    const char* podium;
  } cases[] = {
      {2, {2, 3}, {}, 2, "end 1st host_nick 0, 2nd [Ai] 3 -200, 3rd [Ai] 2 -300"},
      {3, {0}, {3}, 3, "end 1st c2_nick 0, 2nd [Ai] 3 -200, 3rd host_nick -300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " players");
    StartMaze(c.players, false);
    RoomPeer& host = HostPeer();
    RoomPeer& client = *peers_[1];
    auto* logic = Logic(host);
    ASSERT_EQ(logic->spawnedPlayers.size(), 4u);
    auto fall = [&](const std::vector<int>& seats) {
      host.In([&] {
        for (int seat : seats) Seat(*logic, seat)->RPC_PlayerDied();
      });
      Frames(10);
    };
    fall(c.fallBefore);
    EXPECT_EQ(logic->AlivePlayerCount(), c.aliveBeforeTheLeave);
    EXPECT_EQ(Logic(client)->AlivePlayerCount(), c.aliveBeforeTheLeave);
    EXPECT_NE(host.Phase(), GamePhase::End);
    const net::PlayerRef gone = client.Me();
    Leave(client);
    ASSERT_TRUE(StepUntil([&] { return host.Record(gone) == nullptr; }));
    Frames(10);
    // The leaver still counts for the scores of the deaths after it.
    EXPECT_EQ(logic->AlivePlayerCount(), c.aliveBeforeTheLeave);
    fall(c.fallAfter);
    ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::End; }, 20));
    Frames(5);
    EXPECT_EQ(EndReport(host), c.podium);
    for (auto& p : peers_)
      if (p->runner) Leave(*p);
    Frames(5);
    peers_.clear();
    host_ = nullptr;
  }
}

// One client stalls while another drops during the set-up, and a seat comes after the set-up:
// on every peer still here each seat has its own named record at its place, the same names on
// every peer.
TEST_F(BombMazeFixture, RecordsStayWithTheirSeatsWhenOneGoesDuringTheSetUpOrOneComesLate) {
  StartGame("bomb_maze", 3);
  RoomPeer& host = HostPeer();
  RoomPeer& slow = *peers_[1];
  RoomPeer& leaver = *peers_[2];
  Pause(slow, true);
  ASSERT_TRUE(StepUntil([&] { return Logic(host) && Logic(host)->configDone; }));
  const net::PlayerRef gone = leaver.Me();
  Leave(leaver);
  ASSERT_TRUE(StepUntil([&] { return host.Record(gone) == nullptr; }));
  Frames(10);
  Pause(slow, false);
  ASSERT_TRUE(StepUntil([&] { return Logic(slow) && Logic(slow)->configDone; }));
  auto expectRecords = [&](const std::vector<int>& seats, const std::vector<std::string>& names) {
    for (RoomPeer* p : {&host, &slow}) {
      SCOPED_TRACE(p->app->Options().name);
      auto& logic = *Logic(*p);
      ASSERT_EQ(logic.spawnedPlayers.size(), seats.size());
      ASSERT_EQ(logic.allPlayerInGameData.size(), seats.size());
      std::vector<std::string> got;
      for (size_t i = 0; i < seats.size(); ++i) {
        ASSERT_NE(logic.spawnedPlayers[i], nullptr);
        EXPECT_EQ(logic.spawnedPlayers[i]->inGamePlayerIndex.Get(), seats[i]);
        EXPECT_EQ(logic.allPlayerInGameData[i]->playerRef,
                  logic.spawnedPlayers[i]->Object()->InputAuthority());
        got.push_back(logic.allPlayerInGameData[i]->nickName);
      }
      EXPECT_EQ(got, names);
    }
  };
  expectRecords({0, 1, 3}, {"host_nick", "c1_nick", "[Ai] 3"});
  // A late bot in seat 4.
  host.In([&] {
    host.runner->Spawn(Logic(host)->playerTemplate, glm::vec3(0), glm::quat(1, 0, 0, 0),
                       net::PlayerRef(1001), [](net::NetworkRunner&, net::NetworkObject& o) {
                         auto* seat = o.GetBehaviour<game::Vadiduriz::VadidurizPlayerController>();
                         seat->IsAI = true;
                         seat->inGamePlayerIndex = 4;
                       });
  });
  Frames(10);
  expectRecords({0, 1, 3, 4}, {"host_nick", "c1_nick", "[Ai] 3", "[Ai] 4"});
}

// A seat's power-ups: the bomb count stops at its cap, and what a seat has leaves the pool a
// crate can drop for it.
TEST_F(BombMazeFixture, PowerUpsStopAtTheirCapsAndLeaveThePoolOnceHeld) {
  using game::Vadiduriz::PlayerPowerUpManager;
  using T = game::Vadiduriz::VadidurizPowerUpType;
  StartMaze(1, false);
  RoomPeer& host = HostPeer();
  PlayerPowerUpManager* ups = Logic(host)->spawnedPlayers[0]->powerUps;
  ASSERT_NE(ups, nullptr);
  auto pool = [&] { return ups->RollPool(); };
  auto has = [](const std::vector<T>& p, T t) {
    return std::find(p.begin(), p.end(), t) != p.end();
  };
  host.In([&] {
    EXPECT_EQ(ups->GetMaxBombCount(), 1);
    EXPECT_EQ(ups->GetExplosionBudget(), PlayerPowerUpManager::kBudgetPerPower);
    EXPECT_EQ(pool().size(), 5u);
    for (int i = 0; i < 5; ++i) ups->ApplyPowerUp(T::ExtraBomb);
    EXPECT_EQ(ups->GetMaxBombCount(), PlayerPowerUpManager::kMaxBombs);
    ups->ApplyPowerUp(T::BombPower);
    ups->ApplyPowerUp(T::BombPower);
    EXPECT_EQ(ups->GetExplosionBudget(), 3 * PlayerPowerUpManager::kBudgetPerPower);
    ups->ApplyPowerUp(T::PushBomb);
    ups->ApplyPowerUp(T::RemoteExplode);
    const auto left = pool();
    EXPECT_FALSE(has(left, T::ExtraBomb));
    EXPECT_FALSE(has(left, T::PushBomb));
    EXPECT_FALSE(has(left, T::RemoteExplode));
    EXPECT_TRUE(has(left, T::BombPower));
    EXPECT_TRUE(has(left, T::Shield));
    // The pick walks the weights in pool order.
    const std::vector<T> two = {T::BombPower, T::Shield};
    EXPECT_EQ(ups->WeightedPick(two, 0.0f), T::BombPower);
    EXPECT_EQ(ups->WeightedPick(two, 0.99f), T::Shield);
  });
}

// Bombs on the host: two in one cell go off together on the next tick; a blast that reaches a
// bomb sets it off before its fuse; every bomb gives its owner's slot back however it goes, and
// every peer's visual goes with the explosion message.
TEST_F(BombMazeFixture, BombsSharingACellOrHitByABlastGoOffAndGiveTheirSlotsBack) {
  StartMaze(2, false);
  RoomPeer& host = HostPeer();
  RoomPeer& client = *peers_[1];
  auto* logic = Logic(host);
  auto* me = logic->spawnedPlayers[0];
  const glm::vec3 at = me->GetTransform().Position();
  const auto* grid = logic->terrainManager;
  const glm::ivec2 cell = grid->WorldToCell(at);
  // A free cell two steps along an open line from the player's (spawns keep two cells open).
  glm::ivec2 other = cell;
  for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(-1, 0), glm::ivec2(0, 1), glm::ivec2(0, -1)})
    if (grid->IsCellWalkable(cell.x + d.x, cell.y + d.y) &&
        grid->IsCellWalkable(cell.x + 2 * d.x, cell.y + 2 * d.y)) {
      other = cell + 2 * d;
      break;
    }
  ASSERT_NE(other, cell);
  auto visuals = [](RoomPeer& p) {
    int n = 0;
    for (auto* d : Logic(p)->activeBombs) n += d != nullptr;
    return n;
  };

  // Two in one cell: both go on the next tick.
  host.In([&] {
    me->SpawnBomb(at);
    me->SpawnBomb(at);
  });
  EXPECT_EQ(me->currentSpawnedBombCount.Get(), 2);
  Frames(3);
  EXPECT_TRUE(logic->NetworkedBombs().empty());
  EXPECT_EQ(me->currentSpawnedBombCount.Get(), 0);
  Frames(10);
  EXPECT_EQ(visuals(host), 0);
  EXPECT_EQ(visuals(client), 0);

  // A chain: the far bomb's fuse runs out two seconds before the near one's, and its blast
  // sets the near one off with it.
  StepUntil([&] { return grid->RunningExplosions() == 0; }, 5);
  host.In([&] {
    me->powerUps->ApplyPowerUp(game::Vadiduriz::VadidurizPowerUpType::BombPower);
    me->SpawnBomb(grid->CellCenterWorld(other.x, other.y));
  });
  Frames(120);
  host.In([&] { me->SpawnBomb(at); });
  ASSERT_EQ(logic->NetworkedBombs().size(), 2u);
  ASSERT_TRUE(StepUntil([&] { return logic->NetworkedBombs().size() < 2; }, 5));
  ASSERT_TRUE(StepUntil([&] { return logic->NetworkedBombs().empty(); }, 0.6));
  EXPECT_EQ(me->currentSpawnedBombCount.Get(), 0);
  Frames(10);
  EXPECT_EQ(visuals(host), 0);
  EXPECT_EQ(visuals(client), 0);
}

}  // namespace
}  // namespace roomtest

// Whole bomb maze matches on the loopback cloud: bots playing every seat, to the podium.

#include <gtest/gtest.h>

#include "games/bomb_maze/ai_controller.h"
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
// podium.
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
  ASSERT_TRUE(StepUntil(
      [&] {
        for (auto& p : peers_)
          if (p->Phase() != GamePhase::End) return false;
        return true;
      },
      400))
      << "alive " << Logic(host)->AlivePlayerCount();
  Frames(30);
  const std::string end = EndReport(host);
  ASSERT_NE(end, "");
  EXPECT_NE(grid(host), start);  // crates went
  for (auto& p : peers_) {
    SCOPED_TRACE(p->Me().PlayerId());
    EXPECT_EQ(grid(*p), grid(host));
    EXPECT_EQ(EndReport(*p), end);
  }
}

}  // namespace
}  // namespace roomtest

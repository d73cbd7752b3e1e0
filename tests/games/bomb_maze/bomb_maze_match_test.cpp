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

}  // namespace
}  // namespace roomtest

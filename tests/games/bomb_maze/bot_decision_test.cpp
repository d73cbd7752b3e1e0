// The bomb maze bots' choices on small drawn mazes: where a bomb's blast reaches, when a bomb
// may be placed with a way out, and what one think decides (flee, wait, bomb an enemy, fetch a
// power-up, walk to a bombing spot).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/bomb_maze/ai_controller.h"
#include "tests/games/bomb_maze/maze_fixture.h"

namespace mazetest {
namespace {

using game::Vadiduriz::BotSenses;
using game::Vadiduriz::Cell;
using game::Vadiduriz::LiveBomb;
using game::Vadiduriz::VadidurizAiController;

class BotDecisionTest : public MazeFixture {
 protected:
  // Senses on the drawn maze for a bot standing in cell `self`.
  BotSenses Senses(const std::vector<std::string>& rows, Cell self) {
    grid_ = &Grid(rows);
    BotSenses s;
    s.terrain = grid_;
    s.self = grid_->CellCenterWorld(self.x, self.y);
    s.ownerIndex = 0;
    s.now = 100;
    return s;
  }
  LiveBomb BombAt(Cell c, int budget) const {
    LiveBomb b;
    b.position = grid_->CellCenterWorld(c.x, c.y);
    b.budget = budget;
    b.owner = 1;
    return b;
  }
  static bool Danger(const BotSenses& s, const game::Vadiduriz::DangerMap& map, Cell c) {
    return map[static_cast<size_t>(c.y * s.terrain->width + c.x)] != 0;
  }
  VadidurizAiController& Bot() {
    return app_.CreateObject("Bot").AddComponent<VadidurizAiController>();
  }

  game::Vadiduriz::TerrainTextureManager* grid_ = nullptr;
};

// Rows are drawn top first: the bottom row is y = 0.
TEST_F(BotDecisionTest, ABlastCoversItsCrossUpToWallsAndCratesTakeTheArmsEnd) {
  BotSenses s = Senses({".....",   // y 4
                        ".#...",   // y 3
                        ".....",   // y 2
                        "..+..",   // y 1
                        "....."},  // y 0
                       {0, 0});
  const std::vector<Cell> area = VadidurizAiController::BlastArea(s, {2, 2}, 8);
  auto covered = [&](Cell c) { return std::find(area.begin(), area.end(), c) != area.end(); };
  const struct {
    Cell cell;
    bool hit;
  } cases[] = {
      {{2, 2}, true},  {{0, 2}, true}, {{4, 2}, true},
      {{2, 4}, true},  {{2, 1}, true},  // the crate is hit
      {{2, 0}, false},                  // but stops the arm
      {{1, 3}, false},                  // off the cross
      {{3, 3}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(covered(c.cell), c.hit) << c.cell.x << "," << c.cell.y;

  s.bombs = {BombAt({2, 2}, 8)};
  const auto danger = VadidurizAiController::BuildDangerMap(s);
  EXPECT_TRUE(Danger(s, danger, {0, 2}));
  EXPECT_FALSE(Danger(s, danger, {0, 0}));
  EXPECT_FALSE(Danger(s, danger, {3, 3}));
}

TEST_F(BotDecisionTest, ABombIsSafeOnlyWithAWayOutOfItsOwnBlast) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    Cell at;
    int ownBombsOut;
    bool safe;
  } cases[] = {
      {"open floor", {".....", ".....", "....."}, {2, 1}, 0, true},
      {"a dead-end corridor", {"#####", "....#", "#####"}, {3, 1}, 0, false},
      {"a corridor with a side door", {"##.##", "....#", "#####"}, {3, 1}, 0, true},
      {"a bomb already out", {".....", ".....", "....."}, {2, 1}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BotSenses s = Senses(c.rows, c.at);
    s.explosionBudget = 4;
    s.ownBombsOut = c.ownBombsOut;
    const auto danger = VadidurizAiController::BuildDangerMap(s);
    EXPECT_EQ(VadidurizAiController::CanPlaceBombSafe(s, c.at, danger), c.safe);
  }
}

TEST_F(BotDecisionTest, OneThinkFleesWaitsBombsFetchesOrWalks) {
  const std::vector<std::string> open = {".......", ".......", ".......", ".......", "......."};
  {
    SCOPED_TRACE("in a blast");
    BotSenses s = Senses(open, {1, 2});
    s.bombs = {BombAt({3, 2}, 8)};
    auto& bot = Bot();
    bot.Think(s);
    EXPECT_EQ(bot.lastDecision, "flee");
    ASSERT_TRUE(bot.currentPath && !bot.currentPath->empty());
    const auto danger = VadidurizAiController::BuildDangerMap(s);
    EXPECT_FALSE(Danger(s, danger, bot.currentPath->back()));
    // Out of it, the bot waits a moment before it plans again.
    s.bombs.clear();
    bot.Think(s);
    EXPECT_EQ(bot.lastDecision, "wait");
    s.now += bot.postExplosionDelay + 0.01;
    bot.Think(s);
    EXPECT_NE(bot.lastDecision, "wait");
  }
  {
    SCOPED_TRACE("an enemy near, a way out");
    BotSenses s = Senses(open, {1, 2});
    s.enemies = {grid_->CellCenterWorld(4, 2)};
    auto& bot = Bot();
    bot.Think(s);
    EXPECT_EQ(bot.lastDecision, "bomb enemy");
    ASSERT_TRUE(bot.currentPath && !bot.currentPath->empty());
    EXPECT_EQ(bot.lastBombTime, s.now);
  }
  {
    SCOPED_TRACE("a power-up to pick up");
    BotSenses s = Senses(open, {0, 0});
    grid_->SetPickUpFlag(3, 0, true);
    auto& bot = Bot();
    bot.Think(s);
    EXPECT_EQ(bot.lastDecision, "power-up");
    ASSERT_TRUE(bot.currentPath && !bot.currentPath->empty());
    EXPECT_EQ(bot.currentPath->back(), Cell(3, 0));
  }
  {
    SCOPED_TRACE("crates far off");
    BotSenses s = Senses({"......+", ".......", ".......", ".......", "......."}, {0, 0});
    auto& bot = Bot();
    bot.Think(s);
    EXPECT_EQ(bot.lastDecision, "walk");
    ASSERT_TRUE(bot.currentPath && !bot.currentPath->empty());
  }
}

}  // namespace
}  // namespace mazetest

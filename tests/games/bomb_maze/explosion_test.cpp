// Explosions: a bomb's budget split over four arms that walk one cell per hop, destroying the
// crates they pass and leaving hazards for a second; walls stop an arm, crates do not.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/games/bomb_maze/maze_fixture.h"

namespace mazetest {
namespace {

using game::Vadiduriz::CellType;
using game::Vadiduriz::TerrainTextureManager;

TEST(ExplosionSplit, TheBudgetGoesToTheArmsInDirectionOrder) {
  const struct {
    int budget;
    std::array<int, 4> arms;
  } cases[] = {{4, {1, 1, 1, 1}}, {5, {2, 1, 1, 1}}, {6, {2, 2, 1, 1}}, {7, {2, 2, 2, 1}},
               {8, {2, 2, 2, 2}}, {3, {1, 1, 1, 0}}, {0, {0, 0, 0, 0}}, {-5, {0, 0, 0, 0}}};
  for (const auto& c : cases)
    EXPECT_EQ(TerrainTextureManager::SplitEven4(c.budget), c.arms) << c.budget;
}

class ExplosionTest : public MazeFixture {
 protected:
  // Every hazardous cell now.
  std::set<std::pair<int, int>> Hazards(const TerrainTextureManager& grid) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < grid.height; ++y)
      for (int x = 0; x < grid.width; ++x)
        if (grid.IsCellHazard(x, y)) out.insert({x, y});
    return out;
  }
  // Crates destroyed, with their owners.
  std::vector<std::tuple<int, int, int>> destroyed;
  void Listen(TerrainTextureManager& grid) {
    grid.OnCellDestroyedLocally.Add([this](int owner, glm::vec3, int x, int y) {
      destroyed.push_back({owner, x, y});
    });
  }
};

TEST_F(ExplosionTest, ABudgetOfFourReachesTheFourNeighboursAfterOneHop) {
  auto& grid = Grid({".....", ".....", ".....", ".....", "....."});
  grid.ExplodeSplitDirected(grid.CellCenterWorld(2, 2), 4, 0);
  // The blast's own frame: the centre only.
  EXPECT_EQ(Hazards(grid), (std::set<std::pair<int, int>>{{2, 2}}));
  Step(0.05);
  EXPECT_EQ(Hazards(grid).size(), 1u);
  Step(0.07);
  EXPECT_EQ(Hazards(grid), (std::set<std::pair<int, int>>{{2, 2}, {3, 2}, {1, 2}, {2, 3}, {2, 1}}));
  EXPECT_EQ(grid.RunningExplosions(), 0);
  // The centre stays hazardous a second, the arms a second after their hop.
  Step(0.9);
  EXPECT_EQ(Hazards(grid), (std::set<std::pair<int, int>>{{3, 2}, {1, 2}, {2, 3}, {2, 1}}));
  Step(0.15);
  EXPECT_TRUE(Hazards(grid).empty());
}

TEST_F(ExplosionTest, AWallTakesItsArmsBudgetAndAnEdgeEndsTheArm) {
  // Budget 6 beside a wall on the +x side: +x (2 cells) is lost, -x gets 2, z 1 each.
  auto& grid = Grid({
      ".......",
      ".......",
      "...#...",
      "..*#...",
      "...#...",
      ".......",
  });
  grid.ExplodeSplitDirected(grid.CellCenterWorld(2, 2), 6, 3);
  Step(0.5);
  EXPECT_EQ(Hazards(grid), (std::set<std::pair<int, int>>{{2, 2}, {1, 2}, {0, 2}, {2, 3}, {2, 1}}));
  // An arm running into the grid's edge stops at the last cell inside.
  Step(2);
  grid.ExplodeSplitDirected(grid.CellCenterWorld(1, 4), 12, 3);
  Step(0.5);
  EXPECT_TRUE(grid.IsCellHazard(0, 4));
  EXPECT_TRUE(grid.IsCellHazard(1, 5));
  EXPECT_TRUE(grid.IsCellHazard(4, 4));
  EXPECT_FALSE(grid.IsCellHazard(5, 4));
}

TEST_F(ExplosionTest, CratesDoNotStopAnArmAndEachBreakCarriesTheOwner) {
  auto& grid = Grid({"..........", "+.++......", ".........."});
  Listen(grid);
  // Budget 8: two cells per arm; crates at distance 1 and 2 on +x.
  grid.ExplodeSplitDirected(grid.CellCenterWorld(1, 1), 8, 5);
  Step(0.5);
  EXPECT_EQ(grid.GetCellType(2, 1), CellType::Air);
  EXPECT_EQ(grid.GetCellType(3, 1), CellType::Air);
  EXPECT_EQ(grid.GetCellType(0, 1), CellType::Air);
  // Arms hop in direction order: +x first.
  EXPECT_EQ(destroyed, (std::vector<std::tuple<int, int, int>>{{5, 2, 1}, {5, 0, 1}, {5, 3, 1}}));
  EXPECT_FALSE(grid.IsCellHazard(4, 1));
}

TEST_F(ExplosionTest, ACrateInTheCentreGoesWithoutABreakAndBadBlastsChangeNothing) {
  auto& grid = Grid({"...", ".+.", "..."});
  Listen(grid);
  grid.ExplodeSplitDirected(grid.CellCenterWorld(1, 1), 4, 0);
  Step(0.3);
  EXPECT_EQ(grid.GetCellType(1, 1), CellType::Air);
  EXPECT_TRUE(destroyed.empty());
  Step(2);
  // Off the grid, or without a budget: nothing marked.
  grid.ExplodeSplitDirected({-5, 0, 1}, 8, 0);
  grid.ExplodeSplitDirected(grid.CellCenterWorld(0, 0), 0, 0);
  grid.ExplodeSplitDirected(grid.CellCenterWorld(0, 0), -4, 0);
  Step(0.3);
  EXPECT_TRUE(Hazards(grid).empty());
}

TEST_F(ExplosionTest, OverlappingBlastsKeepACellHazardousUntilTheLaterOneEnds) {
  auto& grid = Grid({".....", ".....", "....."});
  grid.ExplodeSplitDirected(grid.CellCenterWorld(1, 1), 4, 0);
  Step(0.5);
  grid.ExplodeSplitDirected(grid.CellCenterWorld(3, 1), 4, 1);
  Step(0.12);
  // (2, 1) was reached 0.1 s after each blast: the later one counts.
  const double later = grid.HazardUntil(2, 1);
  EXPECT_NEAR(later - app_.GetTime().time, 1.0 - 0.02, 0.05);
  Step(0.6);
  EXPECT_TRUE(grid.IsCellHazard(2, 1));
  EXPECT_FALSE(grid.IsCellHazard(1, 1));
}

}  // namespace
}  // namespace mazetest

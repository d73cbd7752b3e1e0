// The maze's grid: the level texture read bottom row first by nearest colour, the mapping
// between cells and the world, the queries outside the grid and the kicked bomb's landing cell.

#include <gtest/gtest.h>

#include "engine/image.h"
#include "games/bomb_maze/level_texture.h"
#include "tests/games/bomb_maze/maze_fixture.h"

namespace mazetest {
namespace {

using game::Vadiduriz::CellType;
using game::Vadiduriz::ClassifyPixel;
using game::Vadiduriz::LevelPalette;
using game::Vadiduriz::ReadLevelCells;

TEST(LevelTexture, PixelsTakeTheNearestReferenceColour) {
  const struct {
    glm::u8vec4 pixel;
    CellType cell;
  } cases[] = {
      {{200, 10, 90, 10}, CellType::Air},    // alpha 10: air whatever the colour
      {{0, 0, 0, 11}, CellType::Air},        // nearest to the air colour
      {{30, 30, 30, 100}, CellType::Air},    // a dark, half clear pixel
      {{0, 0, 0, 255}, CellType::Solid},     // opaque black
      {{40, 40, 40, 255}, CellType::Solid},  // the wall colour itself
      {{255, 255, 255, 255}, CellType::Destructible},
      {{120, 120, 120, 255}, CellType::Destructible},  // a tie between wall and crate
      {{119, 120, 120, 255}, CellType::Solid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyPixel(c.pixel, LevelPalette{}), c.cell)
        << int(c.pixel.r) << "," << int(c.pixel.g) << "," << int(c.pixel.b) << ","
        << int(c.pixel.a);
}

TEST(LevelTexture, TheBottomRowIsRowZeroAndAWrongSizeIsAFieldOfCrates) {
  auto image = DrawLevel({"#..", "...", "+.."});
  auto cells = ReadLevelCells(image.get(), 3, 3, LevelPalette{});
  EXPECT_EQ(cells[0], CellType::Destructible);   // bottom-left pixel: cell (0, 0)
  EXPECT_EQ(cells[2 * 3 + 0], CellType::Solid);  // top-left pixel: cell (0, 2)
  EXPECT_EQ(cells[1], CellType::Air);

  engine::Image narrow(24, 25);
  auto crates = ReadLevelCells(&narrow, 25, 25, LevelPalette{});
  ASSERT_EQ(crates.size(), 625u);
  for (CellType c : crates) EXPECT_EQ(c, CellType::Destructible);
  EXPECT_EQ(ReadLevelCells(nullptr, 2, 2, LevelPalette{}).size(), 4u);
}

TEST_F(MazeFixture, CellsMapToTheWorldFromTheGridsLowCorner) {
  auto& grid = Grid({".....", ".....", "....."}, {-12.5f, 0, -12.5f});
  grid.objectY = 0.25f;
  EXPECT_EQ(grid.CellCenterWorld(0, 0), glm::vec3(-12, 0.25f, -12));
  EXPECT_EQ(grid.WorldToCell({-12, 5, -12}), glm::ivec2(0, 0));
  // A border belongs to the cell on its higher side.
  EXPECT_EQ(grid.WorldToCell({-11.5f, 0, -12.5f}), glm::ivec2(1, 0));
  EXPECT_EQ(grid.WorldToCell({-12.51f, 0, -12}), glm::ivec2(-1, 0));
  int x, y;
  EXPECT_FALSE(grid.TryWorldToCell({-13, 0, -12}, x, y));
  EXPECT_TRUE(grid.TryWorldToCell({-8.2f, 0, -10.9f}, x, y));
  EXPECT_EQ(glm::ivec2(x, y), glm::ivec2(4, 1));
  EXPECT_FALSE(grid.TryWorldToCell({NAN, 0, 0}, x, y));
}

TEST_F(MazeFixture, QueriesOutsideTheGridAnswerSafely) {
  auto& grid = Grid({"#+.", "...", "..."});
  EXPECT_EQ(grid.GetCellType(-1, 0), CellType::Solid);
  EXPECT_FALSE(grid.IsSolid(-1, 0));
  EXPECT_FALSE(grid.IsCellWalkable(3, 0));
  EXPECT_FALSE(grid.IsCellHazard(0, -1));
  EXPECT_FALSE(grid.HasPickupItem(0, 9));
  EXPECT_TRUE(grid.IsSolid(0, 2));
  EXPECT_TRUE(grid.IsDestructible(1, 2));
  EXPECT_TRUE(grid.IsCellWalkable(2, 2));
  grid.SetPowerUpFlag(2, 2, true);
  EXPECT_FALSE(grid.IsCellWalkable(2, 2));
  grid.SetPowerUpFlag(9, 9, true);  // ignored
  // Scenery objects stand on the wall and the crate only.
  EXPECT_EQ(grid.CellObject(2, 2), nullptr);
}

TEST_F(MazeFixture, AKickSlidesAlongOpenFloorToTheLastFreeCell) {
  auto& grid = Grid({
      ".......",
      "..#....",
      ".....+.",
      ".......",
  });
  grid.SetPowerUpFlag(0, 0, true);
  const struct {
    glm::vec3 bomb;
    glm::vec3 look;
    bool found;
    glm::ivec2 cell;
  } cases[] = {
      {{1.5f, 0, 1.5f}, {1, 0, 0}, true, {4, 1}},         // stops before the crate
      {{2.5f, 0, 1.5f}, {0, 0, 1}, false, {}},            // the wall is right there
      {{1.5f, 0, 1.5f}, {0, 0, -1}, true, {1, 0}},        // to the grid's edge
      {{3.5f, 0, 0.5f}, {-1, 0, 0}, true, {1, 0}},        // stops before the power-up
      {{1.5f, 0, 1.5f}, {-0.7f, 0, 0.7f}, true, {0, 1}},  // a tie counts as an x direction
      {{-3, 0, 0}, {1, 0, 0}, false, {}},                 // a bomb off the grid
  };
  for (const auto& c : cases) {
    glm::vec3 target;
    SCOPED_TRACE(c.bomb.x);
    ASSERT_EQ(grid.TryFindBombKickTarget(c.bomb, c.look, target), c.found);
    EXPECT_EQ(target, c.found ? grid.CellCenterWorld(c.cell.x, c.cell.y) : glm::vec3(0));
  }
}

}  // namespace
}  // namespace mazetest

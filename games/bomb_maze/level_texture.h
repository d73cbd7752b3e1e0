#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "games/bomb_maze/cell_type.h"

namespace engine {
struct Image;
}

namespace game::Vadiduriz {

// The reference colours a level texture's pixels are matched against.
struct LevelPalette {
  glm::u8vec4 colorAir{0, 0, 0, 0};
  glm::u8vec4 colorDestructible{200, 200, 200, 255};
  glm::u8vec4 colorSolid{40, 40, 40, 255};
};

// A pixel's cell: alpha 10 or less is air; otherwise the nearest reference colour over all four
// channels, air winning ties, then a wall only when strictly nearer than a crate.
CellType ClassifyPixel(glm::u8vec4 pixel, const LevelPalette& palette);

// The cells of a level texture, cell (x, y) at index y * width + x, row y counted from the
// image's bottom row. A missing image, or one of another size, is a field of crates.
std::vector<CellType> ReadLevelCells(const engine::Image* image, int width, int height,
                                     const LevelPalette& palette);

}  // namespace game::Vadiduriz

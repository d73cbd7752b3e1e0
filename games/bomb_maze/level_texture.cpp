/*
 * Turns a level image into grid cells by matching each pixel to the nearest palette colour, with
 * rows flipped so that y grows upwards.
 */
#include "games/bomb_maze/level_texture.h"

#include "engine/image.h"

namespace game::Vadiduriz {

namespace {

int SquaredDistance(glm::u8vec4 a, glm::u8vec4 b) {
  int sum = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
    sum += d * d;
  }
  return sum;
}

}  // namespace

// Alpha counts as a channel, so with the default palette opaque black is a wall (4800 against
// air's 65025). Opaque grey 120 ties crate and wall at 19200 and becomes a crate.
CellType ClassifyPixel(glm::u8vec4 pixel, const LevelPalette& palette) {
  if (pixel.a <= 10) return CellType::Air;
  const int air = SquaredDistance(pixel, palette.colorAir);
  const int crate = SquaredDistance(pixel, palette.colorDestructible);
  const int wall = SquaredDistance(pixel, palette.colorSolid);
  if (air <= crate && air <= wall) return CellType::Air;
  return wall < crate ? CellType::Solid : CellType::Destructible;
}

std::vector<CellType> ReadLevelCells(const engine::Image* image, int width, int height,
                                     const LevelPalette& palette) {
  // Negative sizes count as 0 before the cast, which would otherwise make them huge.
  const size_t count = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
  std::vector<CellType> cells(count, CellType::Destructible);
  if (!image || image->width != width || image->height != height) return cells;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Image rows run top to bottom; the grid's row 0 is the image's bottom row.
      const uint8_t* p = image->Pixel(x, height - 1 - y);
      cells[static_cast<size_t>(y) * width + x] = ClassifyPixel({p[0], p[1], p[2], p[3]}, palette);
    }
  return cells;
}

}  // namespace game::Vadiduriz

#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

namespace game::Vadiduriz {

// One cell of the maze.
enum class CellType : uint8_t {
  // Open floor: players and kicked bombs move here; explosions pass.
  Air = 0,
  // A crate: blocks movement; an explosion passing through turns it into Air.
  Destructible = 1,
  // A wall: blocks movement and explosions for good.
  Solid = 2,
  // Declared only: power-ups keep their own flag grid.
  PowerUp = 3,
};

// The four directions by index, in (x, y) cell steps; y steps go along world z.
inline constexpr std::array<glm::ivec2, 4> DIR = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

}  // namespace game::Vadiduriz

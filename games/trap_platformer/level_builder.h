#pragma once

#include <memory>

#include <glm/glm.hpp>

namespace engine {
class SceneObject;
}

namespace game::ZivuZazarave {

struct LevelDefinition;

// The colours of one theme's levels.
struct ThemePalette {
  glm::vec4 background;
  glm::vec4 backWall;
  glm::vec4 ground;
  glm::vec4 groundTop;
  glm::vec4 stone;
  glm::vec4 wood;
  glm::vec4 metal;
  glm::vec4 accent;
};
const ThemePalette& PaletteOf(int themeIndex);

// Builds a level template's objects under `root` (which carries its network object): the level
// root with its bounds, spawn point and end area, the geometry, and every tool of the data with
// its designer events bound. Every peer builds the same objects in the same order.
void BuildLevel(engine::SceneObject& root, std::shared_ptr<const LevelDefinition> level,
                int themeIndex);

}  // namespace game::ZivuZazarave

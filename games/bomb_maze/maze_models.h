#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "games/bomb_maze/power_up_type.h"

namespace engine {
class App;
class Mesh;
class RenderMaterial;
class SceneObject;
}  // namespace engine

namespace game::Vadiduriz {

class BombDummyBase;
class PowerUp;

// Physics layers of the maze.
namespace Layers {
inline constexpr int kCharacters = 8;
inline constexpr int kRagdolls = 9;
inline constexpr int kBlocks = 10;
inline constexpr int kBombs = 11;
inline constexpr int kChests = 12;
inline constexpr int kDebris = 13;
}  // namespace Layers

// The maze's models, built from primitives with their colours in the vertices, so every model
// draws with one material (and the blocks as one instanced draw per kind).
struct MazeModels {
  std::shared_ptr<engine::RenderMaterial> painted;
  std::shared_ptr<engine::RenderMaterial> glow;
  std::shared_ptr<engine::Mesh> wall, crate, floorBorder, bomb, remoteBomb, fuse, chest, shield,
      tileMarker, backBomb, detonator, boot;
  std::shared_ptr<engine::Mesh> powerUps[kPowerUpTypeCount];

  // The App's models, built once.
  static const MazeModels& Of(engine::App& app);
};

// A wall or crate cell's scenery object: a box collider on the blocks' layer.
engine::SceneObject& MakeBlock(engine::SceneObject& parent, bool wall);
// A bomb's visual as every peer shows it.
BombDummyBase& MakeBombDummy(engine::SceneObject& parent, bool remote);
// A closed chest with the five power-up models inside.
PowerUp& MakeChest(engine::SceneObject& parent);
// A mesh drawn with the painted material under `parent`.
engine::SceneObject& PaintedPart(engine::SceneObject& parent, const char* name,
                                 std::shared_ptr<engine::Mesh> mesh, glm::vec3 position,
                                 bool castShadows = true);

}  // namespace game::Vadiduriz

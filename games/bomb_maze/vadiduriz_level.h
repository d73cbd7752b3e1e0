#pragma once

#include <vector>

#include "engine/component.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game::Vadiduriz {

class FracturedCubePool;
class ParticlePool;
class TerrainTextureManager;
struct LevelData;

// One maze level as built in the scene: its grid, spawn points and effect pools.
class VadidurizLevel : public engine::Component {
 public:
  std::vector<engine::Transform*> playerSpawnPoints;
  TerrainTextureManager* terrainManager = nullptr;
  FracturedCubePool* fracturedCubePool = nullptr;
  ParticlePool* explosionParticlePool = nullptr;

  // Builds a level under `parent`: the floor with its block shadow, the grid and its blocks,
  // the edge particles, the effect pools and the spawn points. The grid is read by InitLevel.
  static VadidurizLevel& Build(engine::SceneObject& parent, const LevelData& level);
};

}  // namespace game::Vadiduriz

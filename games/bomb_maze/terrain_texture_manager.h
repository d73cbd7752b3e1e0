#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "games/bomb_maze/cell_type.h"
#include "games/bomb_maze/level_texture.h"

namespace engine {
struct Image;
class SceneObject;
class Transform;
}  // namespace engine

namespace game::Vadiduriz {

class GameLogic;
class ParticlePool;
class FracturedCubePool;

// The maze: a grid of cells read from a level texture, one scenery object per wall or crate,
// the per-cell chest, pick-up and hazard flags, the mapping between cells and world positions,
// the search for a kicked bomb's landing cell, the spread of explosions and the short shake of
// the scenery around them. Every peer builds the same grid and changes it only by replaying the
// host's explosions, so the grids stay equal without being sent.
class TerrainTextureManager : public engine::Component {
 public:
  int width = 25;
  int height = 25;
  float cellSize = 1;
  std::shared_ptr<const engine::Image> sourceMap;
  LevelPalette palette;
  // World height of cell centres and scenery objects.
  float objectY = 0;
  // Parent of the scenery objects; the manager's own object when null.
  engine::SceneObject* objectsParent = nullptr;
  bool autoScaleToCell = true;
  float hazardDuration = 1;
  int maxShakesPerFrame = 128;
  float minShakeRadius = 2, maxShakeRadius = 6;
  int minBombPowerForShake = 4, maxBombPowerForShake = 32;
  float minShakeStrength = 0.6f, maxShakeStrength = 1.4f;
  // Explosion pacing: seconds per hop, hops per frame per explosion, clear a centre crate.
  float stepInterval = 0.1f;
  int nodesPerStep = 32;
  bool destroyCenter = true;

  // The scenery templates: make a wall or a crate object under the given parent.
  std::function<engine::SceneObject&(engine::SceneObject& parent)> wallTemplate;
  std::function<engine::SceneObject&(engine::SceneObject& parent)> crateTemplate;
  // Effects of the explosions (none in plain tests).
  ParticlePool* particlePool = nullptr;
  FracturedCubePool* fracturedCubePool = nullptr;
  GameLogic* gameLogic = nullptr;

  // A cell's type actually changed (also while the level is read): x, y, new, old.
  engine::Event<int, int, CellType, CellType> OnCellChanged;
  // A crate was destroyed by an explosion, when there is no game logic to tell: owner, cell
  // centre, x, y.
  engine::Event<int, glm::vec3, int, int> OnCellDestroyedLocally;

  // --- Set-up and writing
  void InitLevel(GameLogic* logic);
  // No bounds check: callers pass cells inside the grid.
  void SetCell(int x, int y, CellType t);
  void SetPowerUpFlag(int x, int y, bool has);
  void SetPickUpFlag(int x, int y, bool has);
  void MarkHazard(int x, int y);

  // --- Mapping (origin: the manager's world position)
  glm::vec3 CellCenterWorld(int x, int y) const;
  glm::ivec2 WorldToCell(const glm::vec3& p) const;
  bool TryWorldToCell(const glm::vec3& p, int& cx, int& cy) const;
  bool InGrid(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  // --- Queries (false outside the grid unless stated)
  // Solid outside the grid.
  CellType GetCellType(int x, int y) const;
  bool IsDestructible(int x, int y) const;
  bool IsSolid(int x, int y) const;
  // Air without a chest or power-up.
  bool IsCellWalkable(int x, int y) const;
  bool HasPowerUpAt(int x, int y) const;
  bool HasPickupItem(int x, int y) const;
  bool IsCellHazard(int x, int y) const;
  bool IsWorldPositionHazard(const glm::vec3& p) const;
  // Game time until which a cell is hazardous (0 outside the grid).
  double HazardUntil(int x, int y) const;
  bool TryFindBombKickTarget(const glm::vec3& bombWorldPos, const glm::vec3& lookWorldDir,
                             glm::vec3& targetWorld) const;
  bool FindFarthestFreeCellFrom(int sx, int sy, int dirIndex, int& tx, int& ty) const;
  // The scenery object of a cell (kept, hidden, after its crate is destroyed).
  engine::SceneObject* CellObject(int x, int y) const;
  int ActiveShakeCount() const { return static_cast<int>(_activeShakes.size()); }
  // Running explosion spreads.
  int RunningExplosions() const { return runningExplosions_; }
  // Bumped whenever a scenery object moves, shows or hides (the block renderer follows it).
  uint64_t SceneryVersion() const { return sceneryVersion_; }

  // --- Explosions
  // Starts the spread of a bomb's budget from the cell under worldPos, with its blast effects.
  void ExplodeSplitDirected(const glm::vec3& worldPos, int budget, int bombOwner);
  // The arm budgets in DIR order.
  static std::array<int, 4> SplitEven4(int budget);
  // Enters one cell: a decal, a crate destroyed, one unit of budget spent, the cell hazardous.
  void SpendStep(int x, int y, int& budget, int bombOwner);

  // --- Shakes
  void QueueLocalShake(int cx, int cy, glm::vec2 centerCell, float radius, float powerScale);

 protected:
  void Update() override;

 private:
  struct Branch {
    int x, y;
    int8_t dx, dy;
    int budget;
    double when;
    int trailIndex;
  };
  struct ActiveCellShake {
    int x, y;
    engine::Transform* tr;
    glm::vec3 origPos;
    glm::quat origRot;
    glm::vec3 dirXZ;
    glm::vec3 rotAxis;
    float push;
    float angle;
    double startTime;
    float duration;
  };
  struct RestPose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
  };

  engine::Routine ExplosionSplitRoutine(int sx, int sy, int budget, int bombOwner);
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
  double Now() const;
  void TakeRestPoses();
  void ShakeAround(int sx, int sy, int budget);
  void UpdateShakes();

  std::vector<CellType> _cells;
  std::vector<engine::SceneObject*> _cellObj;
  std::vector<uint8_t> _hasPowerUp;
  std::vector<uint8_t> hasPickUp;
  std::vector<double> _hazardUntil;
  std::vector<RestPose> _cellOriginals;
  bool restPosesTaken_ = false;
  std::vector<ActiveCellShake> _activeShakes;
  int runningExplosions_ = 0;
  uint64_t sceneryVersion_ = 0;
};

}  // namespace game::Vadiduriz

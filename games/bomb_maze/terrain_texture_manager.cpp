/*
 * Holds the cell grid and plays explosions over it. InitLevel sizes the per-cell arrays together,
 * so one Index serves them all, and the queries give plain answers while those arrays are still
 * empty. ExplodeSplitDirected starts a routine that walks up to four arms outwards and pays for
 * cells through SpendStep, which clears crates and marks hazards. The same routine queues shakes
 * around the centre, which Update then plays and returns to rest. Changes to the scenery raise a
 * version counter that a renderer can compare.
 */
#include "games/bomb_maze/terrain_texture_manager.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/image.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/bomb_maze/effects.h"
#include "games/bomb_maze/game_logic.h"

namespace game::Vadiduriz {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kShakeDuration = 0.35f;
constexpr float kShakeDelayPerCell = 0.03f;
}  // namespace

double TerrainTextureManager::Now() const {
  return GetApp().GetTime().time;
}

// --- Set-up and writing

void TerrainTextureManager::InitLevel(GameLogic* logic) {
  gameLogic = logic;
  // A negative size would become a huge count once cast to size_t. Zero gives an empty grid, for
  // which InGrid refuses any cell.
  width = std::max(width, 0);
  height = std::max(height, 0);
  const size_t n = static_cast<size_t>(width) * height;
  _cells.assign(n, CellType::Air);
  _cellObj.assign(n, nullptr);
  _hasPowerUp.assign(n, 0);
  hasPickUp.assign(n, 0);
  _hazardUntil.assign(n, 0.0);
  _cellOriginals.assign(n, {});
  // Shakes point at transforms and copy rest poses of the earlier scenery, so both are dropped
  // before new objects are made.
  restPosesTaken_ = false;
  _activeShakes.clear();
  _activeShakes.reserve(256);

  const std::vector<CellType> read = ReadLevelCells(sourceMap.get(), width, height, palette);
  // The grid starts as Air, so going through SetCell raises OnCellChanged for the walls and crates
  // that were read. No scenery objects exist yet, so nothing is hidden here.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetCell(x, y, read[Index(x, y)]);

  engine::SceneObject& parent = objectsParent ? *objectsParent : GetObject();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const CellType t = _cells[Index(x, y)];
      const auto& make = t == CellType::Solid          ? wallTemplate
                         : t == CellType::Destructible ? crateTemplate
                                                       : nullptr;
      // Open cells and unset templates leave the entry null, so the maze also works without
      // scenery.
      if (!make) continue;
      engine::SceneObject& o = make(parent);
      engine::Transform& tr = o.GetTransform();
      tr.SetPosition(CellCenterWorld(x, y));
      tr.SetRotation(glm::quat(1, 0, 0, 0));
      // The footprint follows the cell size while the template keeps its own height.
      if (autoScaleToCell) tr.localScale = {cellSize, tr.localScale.y, cellSize};
      _cellObj[Index(x, y)] = &o;
    }
  ++sceneryVersion_;
}

void TerrainTextureManager::SetCell(int x, int y, CellType t) {
  const size_t i = Index(x, y);
  const CellType old = _cells[i];
  _cells[i] = t;
  // The object is hidden and not destroyed, because running shakes hold a pointer to its
  // transform.
  if (t == CellType::Air)
    if (engine::SceneObject* o = _cellObj[i]; o && o->ActiveSelf()) {
      o->SetActive(false);
      ++sceneryVersion_;
    }
  // Listeners run after the write, so a query from a handler sees the new type. Writing the same
  // type again stays silent.
  if (old != t) OnCellChanged.Invoke(x, y, t, old);
}

void TerrainTextureManager::SetPowerUpFlag(int x, int y, bool has) {
  if (InGrid(x, y)) _hasPowerUp[Index(x, y)] = has ? 1 : 0;
}

void TerrainTextureManager::SetPickUpFlag(int x, int y, bool has) {
  if (InGrid(x, y)) hasPickUp[Index(x, y)] = has ? 1 : 0;
}

void TerrainTextureManager::MarkHazard(int x, int y) {
  if (!InGrid(x, y)) return;
  double& until = _hazardUntil[Index(x, y)];
  // Overlapping blasts can extend a hazard but not shorten it: with a duration of 1, blasts at
  // 10.0 and 10.4 keep the cell hazardous until 11.4.
  until = std::max(until, Now() + hazardDuration);
}

// --- Mapping

glm::vec3 TerrainTextureManager::CellCenterWorld(int x, int y) const {
  const glm::vec3 origin = GetTransform().Position();
  return {origin.x + (static_cast<float>(x) + 0.5f) * cellSize, objectY,
          origin.z + (static_cast<float>(y) + 0.5f) * cellSize};
}

glm::ivec2 TerrainTextureManager::WorldToCell(const glm::vec3& p) const {
  const glm::vec3 origin = GetTransform().Position();
  const float size = cellSize > 0 ? cellSize : 1;
  // Floor, unlike a cast, keeps positions just before the origin out of cell 0: with cells of size
  // 1, an offset of -0.2 gives -1 and 2.7 gives 2.
  const float fx = std::floor((p.x - origin.x) / size);
  const float fz = std::floor((p.z - origin.z) / size);
  // Far-off or broken positions map to a cell well outside the grid.
  auto clamp = [](float v) {
    // Converting a NaN or a float beyond the range of int is undefined, so the value is limited
    // before the cast. The limits assume a grid far smaller than a million cells per side.
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f)) : -1000000;
  };
  return {clamp(fx), clamp(fz)};
}

bool TerrainTextureManager::TryWorldToCell(const glm::vec3& p, int& cx, int& cy) const {
  const glm::ivec2 c = WorldToCell(p);
  cx = c.x;
  cy = c.y;
  return InGrid(cx, cy);
}

// --- Queries

CellType TerrainTextureManager::GetCellType(int x, int y) const {
  return InGrid(x, y) && !_cells.empty() ? _cells[Index(x, y)] : CellType::Solid;
}

bool TerrainTextureManager::IsDestructible(int x, int y) const {
  return InGrid(x, y) && !_cells.empty() && _cells[Index(x, y)] == CellType::Destructible;
}

bool TerrainTextureManager::IsSolid(int x, int y) const {
  return InGrid(x, y) && !_cells.empty() && _cells[Index(x, y)] == CellType::Solid;
}

bool TerrainTextureManager::IsCellWalkable(int x, int y) const {
  // A pick-up does not block the cell; the _hasPowerUp flag does.
  return InGrid(x, y) && !_cells.empty() && _cells[Index(x, y)] == CellType::Air &&
         !_hasPowerUp[Index(x, y)];
}

bool TerrainTextureManager::HasPowerUpAt(int x, int y) const {
  return InGrid(x, y) && !_hasPowerUp.empty() && _hasPowerUp[Index(x, y)];
}

bool TerrainTextureManager::HasPickupItem(int x, int y) const {
  return InGrid(x, y) && !hasPickUp.empty() && hasPickUp[Index(x, y)];
}

double TerrainTextureManager::HazardUntil(int x, int y) const {
  return InGrid(x, y) && !_hazardUntil.empty() ? _hazardUntil[Index(x, y)] : 0.0;
}

bool TerrainTextureManager::IsCellHazard(int x, int y) const {
  return InGrid(x, y) && !_hazardUntil.empty() && _hazardUntil[Index(x, y)] > Now();
}

bool TerrainTextureManager::IsWorldPositionHazard(const glm::vec3& p) const {
  int x, y;
  return TryWorldToCell(p, x, y) && IsCellHazard(x, y);
}

engine::SceneObject* TerrainTextureManager::CellObject(int x, int y) const {
  return InGrid(x, y) && !_cellObj.empty() ? _cellObj[Index(x, y)] : nullptr;
}

bool TerrainTextureManager::TryFindBombKickTarget(const glm::vec3& bombWorldPos,
                                                  const glm::vec3& lookWorldDir,
                                                  glm::vec3& targetWorld) const {
  targetWorld = glm::vec3(0);
  int bx, by;
  if (!TryWorldToCell(bombWorldPos, bx, by)) return false;
  int dir;
  // The stronger horizontal component picks the axis and a tie goes to x, so (0.7, 0, -0.7) gives
  // index 0. The index selects an entry of DIR, so the numbering here has to match its order.
  if (std::abs(lookWorldDir.x) >= std::abs(lookWorldDir.z))
    dir = lookWorldDir.x >= 0 ? 0 : 1;
  else
    dir = lookWorldDir.z >= 0 ? 2 : 3;
  int tx, ty;
  if (!FindFarthestFreeCellFrom(bx, by, dir, tx, ty)) return false;
  targetWorld = CellCenterWorld(tx, ty);
  return true;
}

bool TerrainTextureManager::FindFarthestFreeCellFrom(int sx, int sy, int dirIndex, int& tx,
                                                     int& ty) const {
  tx = sx;
  ty = sy;
  if (!InGrid(sx, sy) || dirIndex < 0 || dirIndex > 3) return false;
  const glm::ivec2 d = DIR[static_cast<size_t>(dirIndex)];
  bool moved = false;
  while (true) {
    const int nx = tx + d.x, ny = ty + d.y;
    // The start cell itself is not tested, since the bomb stands on it. The walk ends before the
    // first blocked cell or the grid's edge; if that is the very next cell, the result is false
    // and the target stays at the start.
    if (!IsCellWalkable(nx, ny)) break;
    tx = nx;
    ty = ny;
    moved = true;
  }
  return moved;
}

// --- Explosions

std::array<int, 4> TerrainTextureManager::SplitEven4(int budget) {
  budget = std::max(budget, 0);
  std::array<int, 4> arms;
  arms.fill(budget / 4);
  // The remainder goes to the first arms, one unit each: a budget of 10 becomes 3, 3, 2, 2, and a
  // budget of 2 leaves the last two arms with nothing.
  for (int i = 0; i < budget % 4; ++i) ++arms[static_cast<size_t>(i)];
  return arms;
}

void TerrainTextureManager::ExplodeSplitDirected(const glm::vec3& worldPos, int budget,
                                                 int bombOwner) {
  const glm::ivec2 c = WorldToCell(worldPos);
  StartRoutine(ExplosionSplitRoutine(c.x, c.y, std::max(budget, 0), bombOwner));
  // The burst and the decal play even for a position outside the grid, where the routine ends
  // without spreading.
  if (particlePool) {
    if (ExplosionParticle* burst = particlePool->GetExplosionParticle())
      burst->PositionAndPlay(worldPos);
    particlePool->EmitDecalParticle(worldPos, CellType::Air);
  }
}

void TerrainTextureManager::SpendStep(int x, int y, int& budget, int bombOwner) {
  if (!InGrid(x, y) || budget <= 0 || _cells.empty()) return;
  const glm::vec3 centre = CellCenterWorld(x, y);
  // The decal needs the type the blast hit, so it comes before the crate is turned into Air.
  if (particlePool) particlePool->EmitDecalParticle(centre, _cells[Index(x, y)]);
  if (_cells[Index(x, y)] == CellType::Destructible) {
    // The cell is opened before the destruction is announced, so handlers find it as Air and can
    // place something there.
    SetCell(x, y, CellType::Air);
    if (fracturedCubePool) fracturedCubePool->EmitCubeParticle(centre);
    if (gameLogic)
      gameLogic->InvokeOnCellDestroyedBy(bombOwner, centre, x, y);
    else
      OnCellDestroyedLocally.Invoke(bombOwner, centre, x, y);
  }
  // A crate costs no more than open floor, so an arm carries on through it with whatever budget
  // remains.
  --budget;
  MarkHazard(x, y);
}

void TerrainTextureManager::ShakeAround(int sx, int sy, int budget) {
  float t = 0;
  // Equal limits would divide by zero, so t then stays 0 and the minimum values apply. With the
  // default limits a budget of 18 gives t = 0.5, a radius of 4 and a strength of 1.0.
  if (maxBombPowerForShake > minBombPowerForShake)
    t = std::clamp(static_cast<float>(budget - minBombPowerForShake) /
                       static_cast<float>(maxBombPowerForShake - minBombPowerForShake),
                   0.0f, 1.0f);
  const float radius = minShakeRadius + t * (maxShakeRadius - minShakeRadius);
  const float strength = minShakeStrength + t * (maxShakeStrength - minShakeStrength);
  const int r = static_cast<int>(std::ceil(radius));
  const glm::vec2 centre(static_cast<float>(sx), static_cast<float>(sy));
  // This covers the square around the centre, cut to the grid; QueueLocalShake turns away the
  // corners that lie beyond the radius.
  for (int cx = std::max(0, sx - r); cx <= std::min(width - 1, sx + r); ++cx)
    for (int cy = std::max(0, sy - r); cy <= std::min(height - 1, sy + r); ++cy)
      QueueLocalShake(cx, cy, centre, radius, strength);
}

// An arm is a Branch holding the last cell it entered, its remaining budget and the time of its
// next hop. Hops that are due run in the current frame, then the routine sleeps until the next
// one. An arm ends when its budget runs out or when a wall or the grid's edge is ahead.
engine::Routine TerrainTextureManager::ExplosionSplitRoutine(int sx, int sy, int budget,
                                                             int bombOwner) {
  if (!InGrid(sx, sy) || budget < 1 || _cells.empty()) co_return;
  ++runningExplosions_;
  // Clearing the centre crate costs no budget and bypasses SpendStep, so OnCellChanged fires but
  // the crate is not reported as destroyed by the bomb's owner.
  if (destroyCenter && _cells[Index(sx, sy)] == CellType::Destructible)
    SetCell(sx, sy, CellType::Air);
  TakeRestPoses();
  ShakeAround(sx, sy, budget);
  MarkHazard(sx, sy);

  const glm::vec3 originWorld = CellCenterWorld(sx, sy);
  double hopDuration = stepInterval > 0 ? stepInterval : GetApp().GetTime().fixedDeltaTime;
  // A hop must take some time, or the due times would stop advancing and the arms would run at the
  // pace of the frame cap.
  hopDuration = std::max(hopDuration, 0.001);
  std::vector<Branch> branches;
  branches.reserve(32);
  std::vector<ExplosionTrailEffect*> trails;
  const std::array<int, 4> arms = SplitEven4(budget);
  for (int i = 0; i < 4; ++i) {
    if (arms[static_cast<size_t>(i)] < 1) continue;
    const glm::ivec2 d = DIR[static_cast<size_t>(i)];
    const int nx = sx + d.x, ny = sy + d.y;
    // An arm that starts against a wall or the edge is dropped together with its share; the other
    // arms do not inherit it.
    if (!InGrid(nx, ny) || IsSolid(nx, ny)) continue;
    ExplosionTrailEffect* trail = particlePool ? particlePool->GetExplosionTrail() : nullptr;
    if (trail) {
      trail->PlayEffect(originWorld, glm::vec3(d.x, 0, d.y));
      trail->SetTarget(CellCenterWorld(nx, ny), false);
    }
    // Null trails are stored too, so that trailIndex always matches a slot.
    trails.push_back(trail);
    branches.push_back({sx, sy, static_cast<int8_t>(d.x), static_cast<int8_t>(d.y),
                        arms[static_cast<size_t>(i)], Now() + hopDuration,
                        static_cast<int>(trails.size()) - 1});
  }
  auto finish = [&](const Branch& b, int x, int y) {
    if (ExplosionTrailEffect* trail = trails[static_cast<size_t>(b.trailIndex)])
      trail->SetTarget(CellCenterWorld(x, y), true);
  };

  while (!branches.empty()) {
    // The cap is shared by all arms of this explosion, and an arm that ends at an obstacle uses up
    // a turn as well.
    for (int hop = 0; hop < nodesPerStep; ++hop) {
      const double now = Now();
      auto ready = std::find_if(branches.begin(), branches.end(),
                                [now](const Branch& b) { return b.when <= now; });
      if (ready == branches.end()) break;
      // The branch is copied out before the erase invalidates the iterator. It returns at the back
      // of the list, so arms that are due take turns.
      Branch b = *ready;
      branches.erase(ready);
      if (b.budget < 1) {
        finish(b, b.x, b.y);
        continue;
      }
      const int nx = b.x + b.dx, ny = b.y + b.dy;
      if (!InGrid(nx, ny) || IsSolid(nx, ny)) {
        finish(b, b.x, b.y);
        continue;
      }
      SpendStep(nx, ny, b.budget, bombOwner);
      if (ExplosionTrailEffect* trail = trails[static_cast<size_t>(b.trailIndex)])
        trail->SetTarget(CellCenterWorld(nx, ny), b.budget < 1);
      if (b.budget >= 1) {
        b.x = nx;
        b.y = ny;
        // Counting from the due time and not from now lets a slow frame catch up: with hops of 0.1
        // s, a frame arriving 0.35 s after the start runs the hops due at 0.1, 0.2 and 0.3.
        b.when += hopDuration;
        branches.push_back(b);
      }
    }
    if (branches.empty()) break;
    co_await engine::NextFrame();
  }
  --runningExplosions_;
}

// --- Shakes

void TerrainTextureManager::TakeRestPoses() {
  // Poses are recorded once per level, before the first shake is queued. Recording them again
  // during a shake would make a tilted pose the rest pose, and the object would not come back
  // upright.
  if (restPosesTaken_) return;
  restPosesTaken_ = true;
  for (size_t i = 0; i < _cellObj.size(); ++i)
    if (engine::SceneObject* o = _cellObj[i])
      _cellOriginals[i] = {o->GetTransform().Position(), o->GetTransform().Rotation()};
}

void TerrainTextureManager::QueueLocalShake(int cx, int cy, glm::vec2 centerCell, float radius,
                                            float powerScale) {
  engine::SceneObject* o = CellObject(cx, cy);
  if (!o) return;
  TakeRestPoses();
  const glm::vec2 cell(static_cast<float>(cx), static_cast<float>(cy));
  const float dist = glm::distance(cell, centerCell);
  if (dist > radius) return;
  // Falls from 1 at the centre to 0 at the radius; a radius of zero gives no movement.
  const float falloff = 1 - std::min(radius > 0 ? dist / radius : 1.0f, 1.0f);
  glm::vec2 dir = cell - centerCell;
  const float d2 = glm::dot(dir, dir);
  // The centre cell has no outward direction, and normalising a zero vector would yield NaN, so it
  // leans along x.
  dir = d2 <= 0.000001f ? glm::vec2(1, 0) : dir / std::sqrt(d2);
  const glm::vec3 dirXZ(dir.x, 0, dir.y);
  // Up crossed with the outward direction gives the axis about which a positive angle tips the top
  // away from the blast.
  glm::vec3 rotAxis = glm::cross(glm::vec3(0, 1, 0), dirXZ);
  rotAxis = glm::length(rotAxis) < 0.00001f ? glm::vec3(1, 0, 0) : glm::normalize(rotAxis);
  const float power = std::max(powerScale, 0.0f);
  const RestPose& rest = _cellOriginals[Index(cx, cy)];
  // With radius 4 and power 1, a cell two away is pushed 0.1 units, tilts 22.5 degrees and starts
  // 0.06 s late, so the shake runs outwards as a wave.
  _activeShakes.push_back({cx, cy, &o->GetTransform(), rest.position, rest.rotation, dirXZ, rotAxis,
                           0.2f * falloff * power, 45 * falloff * power,
                           Now() + dist * kShakeDelayPerCell, kShakeDuration});
}

void TerrainTextureManager::UpdateShakes() {
  if (_activeShakes.empty()) return;
  const double now = Now();
  int handled = 0;
  // Going backwards lets a finished shake be erased without skipping the entries still to be
  // visited.
  for (size_t k = _activeShakes.size(); k-- > 0;) {
    if (handled >= maxShakesPerFrame) break;
    ActiveCellShake& s = _activeShakes[k];
    const double t = (now - s.startTime) / s.duration;
    // Waiting shakes do not count towards the frame's limit.
    if (t <= 0) continue;
    ++handled;
    if (t >= 1) {
      // The exact rest pose is written back, so no rounding error from the animation remains.
      s.tr->SetPosition(s.origPos);
      s.tr->SetRotation(s.origRot);
      _activeShakes.erase(_activeShakes.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      // Half a sine wave is zero at both ends and peaks midway, so the object leaves and regains
      // its rest pose without a jump. Working from the stored pose keeps overlapping shakes from
      // adding up.
      const float sn = std::sin(static_cast<float>(t) * kPi);
      s.tr->SetPosition(s.origPos + s.dirXZ * (s.push * sn));
      s.tr->SetRotation(glm::angleAxis(glm::radians(s.angle * sn), s.rotAxis) * s.origRot);
    }
    ++sceneryVersion_;
  }
}

void TerrainTextureManager::Update() {
  UpdateShakes();
}

}  // namespace game::Vadiduriz

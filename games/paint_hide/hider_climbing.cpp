// Wall climbing of the hider: decided anew on every simulation tick by sphere-cast probes at two
// heights, between the jump handling and the character controller's move.

#include <cfloat>
#include <cmath>
#include <span>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_object.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/paint_event_manager.h"

namespace game::PaintAndSeek {

namespace {

// Gives the horizontal facing of a wall as a unit vector, so (0.6, 0.8, 0) becomes (1, 0, 0). A
// nearly vertical normal has no usable facing and gives zero, which callers must expect.
glm::vec3 FlattenNormal(const glm::vec3& n) {
  const float sq = n.x * n.x + n.z * n.z;
  if (sq < 0.001f) return glm::vec3(0);
  return glm::normalize(glm::vec3(n.x, 0, n.z));
}

// Walks up the parents, so colliders on child objects of the hider count as its own too.
bool IsOwnCollider(const engine::Collider* c, const engine::SceneObject& self) {
  for (const engine::SceneObject* o = &c->GetObject(); o; o = o->Parent())
    if (o == &self) return true;
  return false;
}

}  // namespace

// Tries three probes in order: the wall being pushed into, the wall already held, then a wall
// behind a hider moving away. The first match sets this tick's velocity; with none, climbing ends
// and gravity comes back.
void HiderPlayerController::ApplyClimbMovement(const glm::vec3& move, glm::vec3& velocity,
                                               float& impulse) {
  if (!climbEnabled || !kcc || climbCooldownRemaining > 0) {
    StopClimbing();
    return;
  }
  const bool hasMove = glm::dot(move, move) > 0.001f;
  const float len = glm::length(move);
  const glm::vec3 dir = hasMove && len > 1e-5f ? move / len : glm::vec3(0);
  engine::RaycastHit hit;
  if (hasMove && TryFindClimbWall(dir, climbProbeDistance, hit)) {
    const glm::vec3 n = FlattenNormal(hit.normal);
    // The push must face the wall closely enough: head-on gives 1, sliding along it gives 0.
    if (glm::dot(dir, -n) >= climbDirectionDot) {
      SetClimbWall(hit.normal);
      ApplyAttachedWallVelocity(dir, true, velocity, impulse);
      return;
    }
  }
  // Probes into the held wall, so the hider stays attached without any move input.
  if (isClimbing && TryFindClimbWall(-climbWallNormal, climbDetachDistance, hit)) {
    SetClimbWall(hit.normal);
    ApplyAttachedWallVelocity(dir, hasMove, velocity, impulse);
    return;
  }
  if (hasMove && TryFindClimbWall(-dir, climbDetachDistance, hit)) {
    const glm::vec3 n = FlattenNormal(hit.normal);
    if (glm::dot(dir, n) >= climbDirectionDot) {
      SetClimbWall(hit.normal);
      ApplyAttachedWallVelocity(dir, true, velocity, impulse);
      return;
    }
  }
  StopClimbing();
}

// Both heights share best and bestDistance, so the nearer hit of the two wins. FLT_MAX left in
// place means that neither probe found a wall.
bool HiderPlayerController::TryFindClimbWall(const glm::vec3& direction, float distance,
                                             engine::RaycastHit& best) {
  if (glm::dot(direction, direction) < 0.001f) return false;
  const glm::vec3 d = glm::normalize(direction);
  float bestDistance = FLT_MAX;
  CheckClimbProbeHeight(d, distance + ClimbProbeBackstep, climbLowerProbeHeight, best,
                        bestDistance);
  CheckClimbProbeHeight(d, distance + ClimbProbeBackstep, climbUpperProbeHeight, best,
                        bestDistance);
  return bestDistance != FLT_MAX;
}

void HiderPlayerController::CheckClimbProbeHeight(const glm::vec3& direction, float reach,
                                                  float height, engine::RaycastHit& best,
                                                  float& bestDistance) {
  // The cast starts a step back, so a wall the hider already touches lies ahead of the sphere. The
  // caller lengthens the reach by the same step.
  const glm::vec3 origin =
      GetTransform().Position() + glm::vec3(0, height, 0) - direction * ClimbProbeBackstep;
  const int n = engine::PhysicsWorld::Of(GetApp()).SphereCastNonAlloc(
      origin, climbProbeRadius, direction, std::span(climbHits_), reach, climbableLayers,
      engine::QueryTriggerInteraction::Ignore);
  for (int i = 0; i < n; ++i) {
    const engine::RaycastHit& h = climbHits_[static_cast<size_t>(i)];
    if (!h.collider || IsOwnCollider(h.collider, GetObject())) continue;
    // A floor or ceiling has a normal y near 1 or -1 and a vertical wall has 0, so this keeps only
    // steep faces.
    if (std::abs(h.normal.y) > maxWallNormalY) continue;
    if (h.distance < bestDistance) {
      bestDistance = h.distance;
      best = h;
    }
  }
}

void HiderPlayerController::SetClimbWall(const glm::vec3& normal) {
  const glm::vec3 f = FlattenNormal(normal);
  if (glm::dot(f, f) < 0.001f) return;
  const bool was = isClimbing;
  climbWallNormal = f;
  isClimbing = true;
  RaiseClimbState(true);
  // Only on the tick of attaching; resetting on each tick would also wipe the climb's own motion.
  if (!was && kcc) kcc->ResetVelocity();
}

// Takes over from gravity and jump impulse while attached; StopClimbing gives gravity back.
void HiderPlayerController::ApplyAttachedWallVelocity(const glm::vec3& dir, bool hasMove,
                                                      glm::vec3& velocity, float& impulse) {
  if (kcc) kcc->gravity = 0;
  impulse = 0;
  if (!hasMove) {
    velocity = glm::vec3(0);
    return;
  }
  const glm::vec3 n = climbWallNormal;
  // Pushing in climbs and presses against the wall, moving away leaves at normal speed, and
  // anything between slides along it.
  if (glm::dot(dir, -n) >= climbDirectionDot)
    velocity =
        GetWallLateralMove(dir) * moveSpeed + glm::vec3(0, climbSpeed, 0) - n * climbStickSpeed;
  else if (glm::dot(dir, n) >= climbDirectionDot)
    velocity = dir * moveSpeed;
  else
    velocity = GetWallLateralMove(dir) * moveSpeed;
}

// Removes the part of the move that points along the wall normal. With normal (1, 0, 0), a move of
// (-0.8, 0, 0.6) leaves (0, 0, 0.6); short results aren't stretched, so slanted pushes slide more
// slowly.
glm::vec3 HiderPlayerController::GetWallLateralMove(const glm::vec3& dir) const {
  glm::vec3 lateral = dir;
  const glm::vec3& n = climbWallNormal;
  if (glm::dot(n, n) >= FLT_MIN) {
    const float along = glm::dot(dir, n);
    lateral.x -= n.x * along;
    lateral.z -= n.z * along;
  }
  lateral.y = 0;
  const float sq = glm::dot(lateral, lateral);
  if (sq > 1) {
    const float len = std::sqrt(sq);
    lateral = len > 1e-5f ? lateral / len : glm::vec3(0);
  }
  return lateral;
}

// Also runs on ticks when the hider wasn't climbing, so it must stay harmless to repeat.
void HiderPlayerController::StopClimbing() {
  isClimbing = false;
  RaiseClimbState(false);
  RestoreDefaultGravity();
}

void HiderPlayerController::RaiseClimbState(bool climbing) {
  // The host simulates every hider; the HUD's descent button follows the local player's only.
  if (!HasInputAuthority()) return;
  if (EventManager* hub = EventManager::I()) hub->InvokeOnLocalPlayerClimbStateChanged(climbing);
}

}  // namespace game::PaintAndSeek

/*
 * Switches a character between animation and ragdoll physics, and drags the limp body into a hole
 * in the wall. Starting a pull only records the goal and resets the clock; the fixed update then
 * applies forces step by step until SetRagdoll(false) ends it. The part lists must be collected
 * first, as both jobs walk them.
 */
#include "games/trap_platformer/ragdoll_controller.h"

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/world/ragdoll.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

void RagdollController::Awake() {
  CollectParts();
  SetRagdoll(false);
}

void RagdollController::CollectParts() {
  ragdollBodies = GetObject().GetComponentsInChildren<engine::Rigidbody>(true);
  ragdollColliders = GetObject().GetComponentsInChildren<engine::Collider>(true);
}

void RagdollController::RegisterOnRunner(net::NetworkRunner* runner) {
  if (runner && runner->IsRunning()) runner_ = runner;
}

void RagdollController::RemoveFromRunner(net::NetworkRunner* runner) {
  if (runner && runner->IsRunning() && runner_ == runner) runner_ = nullptr;
}

void RagdollController::SetRagdoll(bool active) {
  if (!active) isMoving = false;
  if (ragdoll) {
    ragdoll->SetRagdoll(active);
  } else {
    if (animator) animator->SetEnabled(!active);
    for (engine::Rigidbody* b : ragdollBodies)
      if (b && !b->IsDestroyed()) b->isKinematic = !active;
  }
  // The character's own collider is left alone; only those on child objects follow the ragdoll
  // state.
  for (engine::Collider* c : ragdollColliders)
    if (c && !c->IsDestroyed() && &c->GetObject() != &GetObject()) c->SetEnabled(active);
}

void RagdollController::MoveRagdollToTheHole(const glm::vec3& holeCenterWorld) {
  holeCenter = holeCenterWorld;
  timeSinceMoving = 0;
  isMoving = true;
  // With the default depth of 0.6, a hole at z = 0 gives a target at z = -0.6.
  targetPos = holeCenterWorld + WallNormal * pullDepth;
}

void RagdollController::FixedUpdate() {
  if (!isMoving) return;
  // The simulation's tick length (the physics step is the same).
  PullStep(1.0f / static_cast<float>(net::NetworkRunner::kTickRate));
}

void RagdollController::PullStep(float tickLength) {
  if (!isMoving) return;
  if (timeSinceMoving > 0.4f) {
    for (engine::Rigidbody* b : ragdollBodies)
      if (b && !b->IsDestroyed()) b->AddForce(glm::vec3(0, -forceAmount, 0));
    return;
  }
  const glm::vec3 n = glm::normalize(WallNormal);
  const float count = static_cast<float>(ragdollBodies.size());
  for (engine::Rigidbody* b : ragdollBodies) {
    if (!b || b->IsDestroyed()) continue;
    const glm::vec3 c = b->WorldCenterOfMass();
    glm::vec3 v = holeCenter - c;
    // Removes the part along the wall's normal, so that only the sideways distance decides whether
    // a body is over the hole.
    v -= n * glm::dot(v, n);
    const float d = glm::length(v);
    glm::vec3 force(0);
    if (d > holeRadius) {
      if (d > 0.00001f) force = v / d * forceAmount * lateralMultiplier;
    } else {
      // Each body over the hole adds its share of the tick: with 5 of 10 bodies there, the clock
      // runs at half speed. Past 0.4 seconds every remaining body is pushed down instead.
      timeSinceMoving += tickLength / count;
      const glm::vec3 to = targetPos - c;
      const float len = glm::length(to);
      if (len > 0.00001f) force = to / len * forceAmount;
    }
    b->AddForce(force, mode);
  }
}

}  // namespace game::ZivuZazarave

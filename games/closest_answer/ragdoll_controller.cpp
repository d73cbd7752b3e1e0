/*
 * Passes calls on to an optional ragdoll: without one, switching and resetting do nothing and the
 * state reads as off.
 */
#include "games/closest_answer/ragdoll_controller.h"

#include "engine/physics/rigidbody.h"
#include "engine/world/ragdoll.h"

namespace game::ClosestAnswer {

void RagdollController::SetRagdoll(bool active) {
  if (ragdoll) ragdoll->SetRagdoll(active);
}

void RagdollController::ResetTransforms() {
  if (ragdoll) ragdoll->ResetTransforms();
}

bool RagdollController::IsRagdollOn() const {
  return ragdoll && ragdoll->IsActive();
}

engine::Rigidbody* RagdollController::mainRigidbody() const {
  return ragdoll ? &ragdoll->MainBody() : nullptr;
}

// Returns a usable transform in both cases, so a follower needs no null check; ask again after
// `ragdoll` changes.
engine::Transform& RagdollController::FollowTarget() const {
  if (engine::Rigidbody* body = mainRigidbody()) return body->GetTransform();
  return GetTransform();
}

}  // namespace game::ClosestAnswer

/*
 * Pushes a box away from a player-tagged collider that stays inside its trigger, along the line
 * between their centres.
 */
#include "games/trap_platformer/pushable_object.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/player_controller.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

void PushableObject::Spawned() {
  if (Runner()) Runner()->SetIsSimulated(Object(), true);
}

void PushableObject::OnTriggerStay(engine::Collider& other) {
  if (!rb || rb->IsDestroyed() || !other.CompareTag(PlayerController::kPlayerTag)) return;
  const glm::vec3 d = GetTransform().Position() - other.GetTransform().Position();
  const float len = glm::length(d);
  // Coinciding centres give no direction to push in, and the division below needs a length above
  // zero.
  if (len < 1e-5f) return;
  rb->AddForce(d / len, engine::ForceMode::VelocityChange);
}

}  // namespace game::ZivuZazarave

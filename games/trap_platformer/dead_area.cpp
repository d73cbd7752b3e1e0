/*
 * Reports a player's death when its collider enters the trigger, then plays the closest shine
 * effect. Only the peer with state authority over the player gets past the checks, so one entry
 * isn't reported by several peers.
 */
#include "games/trap_platformer/dead_area.h"

#include "engine/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/player_controller.h"
#include "net/network_object.h"

namespace game::ZivuZazarave {

void DeadArea::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(PlayerController::kPlayerTag)) return;
  auto* player = other.GetObject().GetComponent<PlayerController>();
  if (!player || !player->Object() || !player->IsValid() || !player->HasStateAuthority()) return;
  // A player already dead causes no second report or shine.
  if (!player->isAlive) return;
  const glm::vec3 at = player->GetTransform().Position();
  player->RPC_OnPlayerDead(at);
  if (engine::ParticleSystem* shine = NearestShine(at)) shine->Play(true);
}

engine::ParticleSystem* DeadArea::NearestShine(const glm::vec3& position) const {
  engine::ParticleSystem* best = nullptr;
  float bestD = 0;
  for (engine::ParticleSystem* p : shineParticles) {
    if (!p) continue;
    const glm::vec3 d = p->GetTransform().Position() - position;
    const float d2 = glm::dot(d, d);
    // Squared distances order the same as real ones, so no square root is needed.
    if (!best || d2 < bestD) {
      best = p;
      bestD = d2;
    }
  }
  return best;
}

}  // namespace game::ZivuZazarave

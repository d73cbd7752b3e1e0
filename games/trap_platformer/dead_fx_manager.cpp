/*
 * Starts the death particles and the splash half a unit above the given spot and shakes the
 * camera, skipping whichever reference is not set.
 */
#include "games/trap_platformer/dead_fx_manager.h"

#include "engine/particle_system.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/camera_controller.h"

namespace game::ZivuZazarave {

void DeadFXManager::OnPlayerDead(const glm::vec3& worldPos) {
  if (deadParticle) {
    deadParticle->GetTransform().SetPosition(worldPos + glm::vec3(0, 0.5f, 0));
    deadParticle->Play(true);
  }
  if (splashParticle) {
    // Keeps x and y but uses a fixed depth, so the splash appears on one plane.
    splashParticle->GetTransform().SetPosition({worldPos.x, worldPos.y + 0.5f, splashZ});
    splashParticle->Play(false);
  }
  if (camController) camController->ShakeCamera(worldPos);
}

}  // namespace game::ZivuZazarave

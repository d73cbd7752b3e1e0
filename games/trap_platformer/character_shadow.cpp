/*
 * Keeps a character's two shadows in place each frame and plays its step and jump sounds.
 * LateUpdate runs Refresh, which moves the wall shadow directly and finds the ground shadow's spot
 * with a downward ray. The ground shadow stays unplaced until SetShadowActive has switched it on.
 */
#include "games/trap_platformer/character_shadow.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/player_controller.h"
#include "net/network_object.h"

namespace game::ZivuZazarave {

void CharacterShadow::SetShadowActive(bool active) {
  isActive_ = active;
  if (groundShadow) groundShadow->SetActive(active);
  if (wallShadow) wallShadow->SetActive(active);
}

void CharacterShadow::LateUpdate() {
  Refresh();
}

void CharacterShadow::Refresh() {
  const glm::vec3 at = character ? character->Position() : GetTransform().Position();
  if (wallShadow) {
    // The depth is fixed, so the shadow stays on one plane whatever the character's z.
    wallShadow->GetTransform().SetPosition({at.x, at.y + 0.65f, 0.99f});
    wallShadow->GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
  }
  if (!isActive_ || !groundShadow || !groundShadowSprite) return;
  engine::RaycastHit hit;
  // Starting above the character finds ground level with its origin. By default the ray reaches 6
  // - 2 = 4 units below it.
  const glm::vec3 from = at + glm::vec3(0, rayStartHeight, 0);
  if (!engine::PhysicsWorld::Of(GetApp()).Raycast(from, glm::vec3(0, -1, 0), hit, rayLength,
                                                  groundMask,
                                                  engine::QueryTriggerInteraction::Ignore)) {
    // Hidden by alpha alone, so the next hit brings it back without any activation.
    groundShadowSprite->color.a = 0;
    return;
  }
  engine::Transform& t = groundShadow->GetTransform();
  t.SetPosition(hit.point + glm::vec3(0, groundYOffset, 0));
  t.SetRotation(glm::quat(glm::radians(groundShadowRotationEuler)));
  const float height = std::max(at.y - hit.point.y, 0.0f);
  // At height 0.5 with the defaults k is 0.25, so alpha is 0.9 * 0.75 = 0.675 and the scale 1.05 -
  // 0.075 = 0.975.
  const float k = std::clamp(height / maxShadowDistance, 0.0f, 1.0f);
  groundShadowSprite->color.a = maxShadowAlpha * (1 - k);
  if (scaleWithDistance) {
    const float s = maxShadowScale + k * (minShadowScale - maxShadowScale);
    t.localScale = glm::vec3(s);
  }
}

void CharStepSoundByAnim::PlayStepSound() {
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_Walking, 0.9f, 1.0f, 1);
}

void CharStepSoundByAnim::PlayJumpSound() {
  // Heard only where this player is controlled; steps have no such limit.
  if (!pc || !pc->Object() || !pc->HasInputAuthority()) return;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_Jump, 0.9f, 1.0f, 1);
}

}  // namespace game::ZivuZazarave

/*
 * Plays a hit sound on a collision unless the last one was too recent.
 */
#include "games/closest_answer/player_collision_sfx.h"

#include "core/app/audio_service.h"
#include "engine/app.h"

namespace game::ClosestAnswer {

void PlayerCollisionSFX::OnCollisionEnter(const engine::Collision&) {
  TryPlay(GetApp().GetTime().time);
}

bool PlayerCollisionSFX::TryPlay(double now) {
  // With a cooldown of 0.4, a thud at 10.0 blocks one at 10.3 but not at 10.5.
  if (now - _lastPlayTime < collisionSfxCooldown) return false;
  _lastPlayTime = now;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_GroundHit, 0.9f, 1, 1);
  return true;
}

}  // namespace game::ClosestAnswer

/*
 * Shows a bomb on each peer and gives it a body: it lands with a jump and a sound, slides when
 * kicked and throbs as its fuse shrinks. Start sets up the common part and calls OnBombSpawned
 * last, which starts the fused bomb's clock for Update. This clock is only for show; nothing here
 * sets off a blast. Kicks move the object itself while the jump moves the model inside it, so the
 * two can overlap.
 */
#include "games/bomb_maze/bomb_dummy.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween_transform.h"
#include "engine/ui/text.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/static_follow_camera.h"

namespace game::Vadiduriz {

namespace {
constexpr const char* kGameTweenId = "game";
constexpr float kTwoPi = 6.28318531f;

// Smoothstep: flat at both ends and steepest in the middle, so 0.25 gives 0.156 and 0.5 gives 0.5.
float EaseInOut01(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
}  // namespace

void BombFuseAnim::SetFuseDistance(float dist) {
  // The added 0.05 leaves a stub at distance 0 instead of a model scaled to nothing.
  if (fuseHolder) fuseHolder->localScale = {1, dist + 0.05f, 1};
}

float BombPulse::ScaleAt(float elapsed, float fuseTime) const {
  // The floor on the fuse time avoids dividing by zero, and past the end the throb stays at its
  // strongest. With the default ranges, halfway through gives amplitude 0.105 and frequency 4; at
  // the end the scale swings between 0.82 and 1.18.
  const float p = std::clamp(elapsed / std::max(fuseTime, 0.0001f), 0.0f, 1.0f);
  const float a = std::clamp(EaseInOut01(p), 0.0f, 1.0f);
  const float amp = amplitudeRange.x + a * (amplitudeRange.y - amplitudeRange.x);
  const float freq = frequencyRange.x + a * (frequencyRange.y - frequencyRange.x);
  return 1 + amp * std::sin(kTwoPi * freq * elapsed);
}

void BombDummyBase::Start() {
  GameLogic* logic = _gameLogic;
  // The model faces away from the camera, turned about the vertical only.
  if (modelParent && logic && logic->FollowCamera) {
    glm::vec3 d = GetTransform().Position() - logic->FollowCamera->CameraPosition();
    d.y = 0;
    // A camera straight above leaves no horizontal direction to normalise, so the model then keeps
    // its rotation.
    if (glm::dot(d, d) > 1e-8f)
      modelParent->SetRotation(glm::quatLookAtLH(glm::normalize(d), glm::vec3(0, 1, 0)));
  }
  if (auto* audio = Audio::AudioService::I()) {
    float volume = 0;
    if (logic && logic->localController) {
      const float d =
          glm::distance(GetTransform().Position(), logic->localController->CharacterPosition());
      // Fades linearly with distance from the local character: 2 units away gives 0.6 * 0.8 =
      // 0.48, and from 5 units on the sound is not played. Without a local player it stays silent
      // too.
      volume = std::clamp(1 - d / 5, 0.0f, 1.0f) * 0.8f;
    }
    if (volume > 0) audio->PlaySound(Audio::SoundType::Vadiduriz_PlantBomb, 1, 1, volume);
  }
  if (modelParent) {
    jumpTween = engine::TweenLocalJump(*modelParent, modelParent->localPosition, 3, 1, 0.36f);
    jumpTween.SetEase(engine::Ease::Linear).SetId(kGameTweenId);
  }
  OnBombSpawned();
}

void BombDummyBase::LateUpdate() {
  if (!bombLightParticleParent) return;
  glm::vec3 p = GetTransform().Position();
  // The light follows the object over the floor but keeps its own fixed height.
  p.y = yPos;
  bombLightParticleParent->SetPosition(p);
}

void BombDummyBase::ConfigBombPowerText(int bombPower) {
  // Whole-number division: a power of 4 shows 1, and 7 still shows 1.
  if (bombPowerText) bombPowerText->text = std::to_string(bombPower / 4);
}

void BombDummyBase::KickBomb(const glm::vec3& start, const glm::vec3& to) {
  kickTween.Kill();
  engine::Transform& t = GetTransform();
  t.SetPosition(start);
  // The divisor matches BombBase::kKickSpeed, so the visible slide keeps pace with the host's
  // bomb; change both together. A slide of 3 units takes 0.3 s.
  const float duration = glm::distance(start, to) / 10.0f;
  kickTween = engine::TweenMove(t, to, std::max(duration, 0.0001f));
  kickTween.SetEase(engine::Ease::Linear).SetId(kGameTweenId);
}

bool BombDummyBase::IsSliding() const {
  return kickTween.IsPlaying();
}

void BombDummyBase::Remove() {
  // The tweens hold this object's transforms, so they stop before it is destroyed.
  _moveTween.Kill();
  jumpTween.Kill();
  kickTween.Kill();
  GetApp().Destroy(GetObject());
}

void BombDummyBase::OnTriggerExit(engine::Collider& other) {
  // The placer stepped off: from now on nobody walks onto the bomb.
  if (_bombCollider && other.CompareTag(VadidurizPlayerController::kPlayerTag))
    _bombCollider->isTrigger = false;
}

void BombDummy::OnBombSpawned() {
  if (modelParent && modelParent->localScale == glm::vec3(1)) baseScale = modelParent->localScale;
  _renderStartTime = GetApp().GetTime().time;
}

void BombDummy::Update() {
  // The start time is negative until OnBombSpawned has run, so no frame is animated from a
  // meaningless clock.
  if (_renderStartTime < 0 || !modelParent) return;
  const float elapsed = static_cast<float>(GetApp().GetTime().time - _renderStartTime);
  const float p = std::clamp(elapsed / std::max(fuseTime, 0.0001f), 0.0f, 1.0f);
  if (fuseAnim) fuseAnim->SetFuseDistance(1 - p);
  modelParent->localScale = baseScale * pulse.ScaleAt(elapsed, fuseTime);
}

}  // namespace game::Vadiduriz

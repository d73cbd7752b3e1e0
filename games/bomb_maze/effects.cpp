/*
 * Gives the maze its visual and sound feedback: explosion bursts and fire trails borrowed from a
 * pool, scorch decals, crate and chest breaks, camera shake, loose back bombs, ragdolls and step
 * sounds. A borrowed effect keeps a pointer to its pool and goes back by a delayed call, so the
 * borrower need not return it. A trail needs PlayEffect first, then SetTarget as its arm grows,
 * with one call marked final; without that mark it stays active and out of the pool. CameraShaker
 * hears of explosions from the game logic between Start and OnDisable.
 */
#include "games/bomb_maze/effects.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween_transform.h"
#include "engine/world/camera_rig.h"
#include "engine/world/ragdoll.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/player_controller.h"

namespace game::Vadiduriz {

namespace {
constexpr const char* kGameTweenId = "game";
constexpr float kTrailLinger = 2;
}  // namespace

// --- Bursts

void ExplosionParticle::PositionAndPlay(const glm::vec3& position) {
  // A return still pending from an earlier run would put the burst back in the pool in the middle
  // of this one.
  scaleTween.Kill();
  returnCall_.Kill();
  engine::Transform& t = GetTransform();
  t.SetPosition({position.x, 0, position.z});
  t.localScale = glm::vec3(1);
  t.SetRotation(glm::quat(1, 0, 0, 0));
  GetObject().SetActive(true);
  if (explosionParticleSystem) explosionParticleSystem->Play();
  returnCall_ = GetApp().Tweens().DelayedCall(particleDuration, [this] {
    if (pool) pool->ReturnExplosionParticle(this);
  });
  returnCall_.SetTarget(&GetTransform());
}

// --- Trails

void ExplosionTrailEffect::PlayEffect(const glm::vec3& startPos, const glm::vec3& direction) {
  returnCall_.Kill();
  engine::Transform& t = GetTransform();
  t.SetPosition(startPos);
  // A zero direction cannot be normalised, so the trail then keeps the rotation it had.
  if (glm::length(direction) > 1e-5f)
    t.SetRotation(glm::quatLookAtLH(glm::normalize(direction), glm::vec3(0, 1, 0)));
  targetPos = startPos;
  isFinishing = false;
  isActive = true;
  dir = direction;
  GetObject().SetActive(true);
  if (trailParticle) trailParticle->Play();
}

// The final mark sticks: a later call without it still moves the target, but the trail goes on to
// stop there. PlayEffect clears it for the next use.
void ExplosionTrailEffect::SetTarget(const glm::vec3& target, bool isFinalTarget) {
  targetPos = target;
  if (isFinalTarget) isFinishing = true;
}

void ExplosionTrailEffect::FixedUpdate() {
  if (!isActive) return;
  engine::Transform& t = GetTransform();
  const glm::vec3 goal = targetPos + dir * 0.5f;
  // The share of the remaining way covered in one step: at speed 30 and a step of 0.02 s it is
  // 0.6. The clamp keeps a long step from overshooting the goal.
  const float k = std::clamp(followLerpSpeed * GetApp().GetTime().fixedDeltaTime, 0.0f, 1.0f);
  const glm::vec3 p = t.Position();
  t.SetPosition(p + (goal - p) * k);
  const glm::vec3 left = goal - t.Position();
  // Each step leaves a remainder, so arrival needs a tolerance: 0.0004 is a squared distance, 0.02
  // units. At a share of 0.6, a gap of 1 shrinks to 0.4, 0.16, 0.064, 0.026 and 0.010, stopping on
  // the fifth step.
  if (isFinishing && glm::dot(left, left) < 0.0004f) StopTrail();
}

// Clearing isActive freezes the trail where it is; the pool gets it back after kTrailLinger
// seconds, which gives the particles already in the air time to fade.
void ExplosionTrailEffect::StopTrail() {
  isActive = false;
  if (trailParticle) trailParticle->Stop();
  returnCall_ = GetApp().Tweens().DelayedCall(kTrailLinger, [this] {
    if (pool) pool->ReturnExplosionTrail(this);
  });
  returnCall_.SetTarget(&GetTransform());
}

// --- The level's pool

ExplosionParticle* ParticlePool::GetExplosionParticle() {
  ExplosionParticle* p = explosionParticles_.Get();
  // Set on every take, because without a pool the delayed return does nothing and the effect would
  // not be reused.
  if (p) p->pool = this;
  return p;
}

ExplosionTrailEffect* ParticlePool::GetExplosionTrail() {
  ExplosionTrailEffect* t = explosionTrails_.Get();
  if (t) t->pool = this;
  return t;
}

void ParticlePool::EmitDecalParticle(const glm::vec3& position, CellType cellType) {
  if (!decalParticle) return;
  const bool air = cellType == CellType::Air;
  if (decalAirParticle) decalAirParticle->emissionEnabled = air;
  if (decalSolidParticle) decalSolidParticle->emissionEnabled = !air;
  decalParticle->GetTransform().SetPosition({position.x, decalY, position.z});
  decalParticle->Play();
}

// --- Breaks

void FracturedCubePool::EmitCubeParticle(const glm::vec3& position) {
  if (!cubeParticle) return;
  cubeParticle->GetTransform().SetPosition(position);
  // Emits at least one piece, even with cubePieces at zero or below.
  cubeParticle->Emit(std::max(cubePieces, 1));
}

void FracturedCubePool::EmitChestDestroyEffect(const glm::vec3& position) {
  if (!ChestDestroyEffect) return;
  ChestDestroyEffect->GetTransform().SetPosition({position.x, 1, position.z});
  ChestDestroyEffect->Play();
}

// --- Camera shake

float CameraShaker::Intensity(int bombPower, float distance) {
  // Power 4 or less gives strength 0.4, power 64 or more gives 1.3. In between, power 19 gives 15
  // / 60 = 0.25, root 0.5, strength 0.85; at distance 7.5 the falloff halves that to 0.425. From
  // 15 units on the result is 0.
  const float power = std::clamp(static_cast<float>(bombPower - 4) / 60.0f, 0.0f, 1.0f);
  const float strength = 0.4f + 0.9f * std::sqrt(power);
  const float falloff = std::clamp(1 - distance / 15.0f, 0.0f, 1.0f);
  return strength * falloff;
}

void CameraShaker::Start() {
  if (gameLogic && !subscribed_) {
    subscribed_ = true;
    gameLogic->OnBombExplodedBy.Add(
        this, [this](int owner, glm::vec3 p, int power) { OnBombExploded(owner, p, power); });
  }
}

// The handler captures this component, so it must be removed before the component goes away.
void CameraShaker::OnDisable() {
  if (gameLogic && subscribed_) gameLogic->OnBombExplodedBy.RemoveAll(this);
  subscribed_ = false;
}

void CameraShaker::OnBombExploded(int, const glm::vec3& position, int bombPower) {
  if (!cameraShake || !gameLogic || !gameLogic->localController) return;
  const glm::vec3 me = gameLogic->localController->GetTransform().Position();
  const float intensity = Intensity(bombPower, glm::distance(me, position));
  if (intensity <= 0.05f) return;
  cameraShake->ShakeRotation(0.5f, intensity, 10, 90, true, kGameTweenId);
}

// --- Back bombs

void PlayerBackItem::SetFree(engine::SceneObject& parent) {
  if (free_) return;
  free_ = true;
  engine::Transform& t = GetTransform();
  // The world pose is read before the change of parent and written back after it, so the bomb does
  // not jump. Putting the world scale into localScale keeps the size under a parent of scale 1.
  const glm::vec3 position = t.Position();
  const glm::quat rotation = t.Rotation();
  const glm::vec3 scale = t.LossyScale();
  GetObject().SetParent(&parent);
  t.SetPosition(position);
  t.SetRotation(rotation);
  t.localScale = scale;
  auto& body = GetObject().AddComponent<engine::Rigidbody>();
  body.mass = 0.1f;
  auto& sphere = GetObject().AddComponent<engine::SphereCollider>();
  sphere.radius = 0.3f;
  StartRoutine(FallAndVanish());
}

engine::Routine PlayerBackItem::FallAndVanish() {
  co_await engine::WaitSeconds(2.5);
  engine::TweenLocalScale(GetTransform(), 0.0f, 0.5f)
      .SetEase(engine::Ease::InBack)
      .SetId(kGameTweenId);
  // Matches the length of the shrink tween, so the object is hidden once it has shrunk to nothing.
  co_await engine::WaitSeconds(0.5);
  GetObject().SetActive(false);
}

// --- Ragdoll

void RagdollController::SetRagdoll(bool active) {
  if (ragdoll) ragdoll->SetRagdoll(active);
}

// Null when no ragdoll is set, so callers must check.
engine::Rigidbody* RagdollController::MainRigidbody() const {
  return ragdoll ? &ragdoll->MainBody() : nullptr;
}

void RagdollController::ResetTransforms() {
  if (ragdoll) ragdoll->ResetTransforms();
}

// --- Steps

void CharStepSoundByAnim::PlayStepSound() {
  if (!pc || !pc->HasInputAuthority()) return;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_Walking, 0.9f, 1, 1);
}

void CharStepSoundByAnim::PlayJumpSound() {
  if (!pc || !pc->HasInputAuthority()) return;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_Jump, 0.9f, 1, 1);
}

}  // namespace game::Vadiduriz

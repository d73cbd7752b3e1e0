/*
 * Draws shots as short-lived trails and reuses the trail objects through a pool. PlayShot plays
 * the sound, takes an effect from the idle queue or makes a new one, and calls Play on it. Play
 * sets the line and particle and starts the Display routine, which fades the line frame by frame
 * and then hands the effect back through ReturnEffect. An effect belongs in the idle queue only
 * while it is inactive, which is why Deactivate runs before each push.
 */
#include "games/paint_hide/hunter_shot_effect.h"

#include <algorithm>

#include <glm/gtx/quaternion.hpp>

#include "core/app/audio_service.h"
#include "core/app/sound_type.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"

namespace game::PaintAndSeek {

void HunterShotEffect::Config(HunterShotEffectPool* pool) {
  pool_ = pool;
  if (!lineRenderer) lineRenderer = GetObject().GetComponentInChildren<engine::LineRenderer>(true);
  if (!hitParticle) hitParticle = GetObject().GetComponentInChildren<engine::ParticleSystem>(true);
}

void HunterShotEffect::Play(const glm::vec3& start, const glm::vec3& end, float lifeTime) {
  // A Display left running from an earlier shot would return the effect to the pool while the new
  // shot is still showing.
  if (routine_) StopRoutine(routine_);
  const float life = lifeTime > 0 ? lifeTime : defaultLifeTime;
  GetObject().SetActive(true);
  if (lineRenderer) {
    lineRenderer->positions = {start, end};
    lineRenderer->SetEnabled(true);
    startColor_ = lineRenderer->startColor;
    endColor_ = lineRenderer->endColor;
  }
  if (hitParticle) {
    hitParticle->GetTransform().SetPosition(end);
    const glm::vec3 back = start - end;
    // The particle's +Z is turned back toward the shooter. A shot shorter than about 3 cm keeps
    // the old rotation, since a zero vector cannot be normalized.
    if (glm::dot(back, back) > 0.001f)
      hitParticle->GetTransform().SetRotation(
          glm::rotation(glm::vec3(0, 0, 1), glm::normalize(back)));
    hitParticle->Stop();
    hitParticle->Clear();
    hitParticle->Play();
  }
  playing_ = true;
  routine_ = StartRoutine(Display(life));
}

engine::Routine HunterShotEffect::Display(float life) {
  float elapsed = 0;
  while (elapsed < life) {
    co_await engine::NextFrame();
    elapsed += GetApp().GetTime().deltaTime;
    // Alpha scales from the stored colours, not the current ones, so the fade is linear: 0.1 s
    // into a 0.25 s life, k is 0.6.
    const float k = 1 - std::clamp(elapsed / life, 0.0f, 1.0f);
    if (lineRenderer) {
      lineRenderer->startColor.a = startColor_.a * k;
      lineRenderer->endColor.a = endColor_.a * k;
    }
  }
  if (lineRenderer) {
    lineRenderer->SetEnabled(false);
    lineRenderer->startColor = startColor_;
    lineRenderer->endColor = endColor_;
  }
  // Cleared before the effect goes back, so that the next Play does not try to stop a routine that
  // has already ended.
  routine_ = 0;
  playing_ = false;
  if (pool_)
    pool_->ReturnEffect(this);
  else
    GetObject().SetActive(false);
}

void HunterShotEffect::Deactivate() {
  if (hitParticle) {
    hitParticle->Stop();
    hitParticle->Clear();
  }
  playing_ = false;
  GetObject().SetActive(false);
}

HunterShotEffectPool* HunterShotEffectPool::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<HunterShotEffectPool>() : nullptr;
}

void HunterShotEffectPool::Awake() {
  GetApp().SetSingleton<HunterShotEffectPool>(this);
}

void HunterShotEffectPool::Start() {
  for (int i = 0; i < preloadCount; ++i)
    if (HunterShotEffect* e = Make()) {
      e->Deactivate();
      idle_.push_back(e);
    }
}

HunterShotEffect* HunterShotEffectPool::Make() {
  if (!effectTemplate) return nullptr;
  engine::SceneObject& parent = poolParent ? poolParent->Owner() : GetObject();
  HunterShotEffect& e = effectTemplate(parent);
  e.Config(this);
  ++created_;
  return &e;
}

HunterShotEffect* HunterShotEffectPool::GetEffect() {
  // Null or destroyed entries are dropped as they are met. When the queue runs out the pool grows
  // by one, so preloadCount is no upper limit.
  while (!idle_.empty()) {
    HunterShotEffect* e = idle_.front();
    idle_.pop_front();
    if (e && !e->IsDestroyed()) return e;
  }
  return Make();
}

void HunterShotEffectPool::ReturnEffect(HunterShotEffect* effect) {
  if (!effect) return;
  effect->Deactivate();
  idle_.push_back(effect);
}

void HunterShotEffectPool::PlayShot(const glm::vec3& start, const glm::vec3& end) {
  if (!effectTemplate) return;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::ShotSound, 0.9f, 1.1f, 0.8f);
  if (HunterShotEffect* e = GetEffect()) e->Play(start, end, effectLifeTime);
}

void HunterShotEffectPool::PlayShot(const glm::vec3& start, const glm::vec3& direction, bool hasHit,
                                    const glm::vec3& hitPoint) {
  const float len = glm::length(direction);
  // The direction may have any length. On a miss, (0, 0, 2) still ends fallbackDistance ahead of
  // the start, and a zero direction falls back to +Z.
  const glm::vec3 dir = len > 0 ? direction / len : glm::vec3(0, 0, 1);
  PlayShot(start, hasHit ? hitPoint : start + dir * fallbackDistance);
}

}  // namespace game::PaintAndSeek

#pragma once

#include <deque>
#include <functional>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/routine.h"

namespace engine {
class LineRenderer;
class ParticleSystem;
class SceneObject;
class Transform;
}  // namespace engine

namespace game::PaintAndSeek {

class HunterShotEffectPool;

// One shot trail: a two-point line that fades out, with a hit particle at its end.
class HunterShotEffect : public engine::Component {
 public:
  engine::LineRenderer* lineRenderer = nullptr;
  engine::ParticleSystem* hitParticle = nullptr;
  float defaultLifeTime = 0.25f;

  void Config(HunterShotEffectPool* pool);
  void Play(const glm::vec3& start, const glm::vec3& end, float lifeTime);
  void Deactivate();
  bool IsPlaying() const { return playing_; }

 private:
  engine::Routine Display(float life);
  HunterShotEffectPool* pool_ = nullptr;
  engine::RoutineHandle routine_ = 0;
  glm::vec4 startColor_{1}, endColor_{1};
  bool playing_ = false;
};

// Pooled shot trails on this device; each shot also plays the shot sound.
class HunterShotEffectPool : public engine::Component {
 public:
  static HunterShotEffectPool* I();

  // Builds one effect under the given parent.
  std::function<HunterShotEffect&(engine::SceneObject& parent)> effectTemplate;
  engine::Transform* poolParent = nullptr;
  int preloadCount = 8;
  float effectLifeTime = 0.25f;
  float fallbackDistance = 50;

  void PlayShot(const glm::vec3& start, const glm::vec3& end);
  void PlayShot(const glm::vec3& start, const glm::vec3& direction, bool hasHit,
                const glm::vec3& hitPoint);
  HunterShotEffect* GetEffect();
  void ReturnEffect(HunterShotEffect* effect);
  size_t IdleCount() const { return idle_.size(); }
  // Effects made so far (preloaded and grown).
  int CreatedCount() const { return created_; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  HunterShotEffect* Make();
  std::deque<HunterShotEffect*> idle_;
  int created_ = 0;
};

}  // namespace game::PaintAndSeek

#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/tween.h"
#include "engine/world/effect_pool.h"
#include "games/bomb_maze/cell_type.h"

namespace engine {
class CameraShake;
class ParticleSystem;
class Ragdoll;
class Rigidbody;
class SceneObject;
class Transform;
}  // namespace engine

namespace game::Vadiduriz {

class ParticlePool;
class GameLogic;
class VadidurizPlayerController;

// One explosion burst, reused through its pool.
class ExplosionParticle : public engine::Component {
 public:
  engine::ParticleSystem* explosionParticleSystem = nullptr;
  float particleDuration = 1;
  ParticlePool* pool = nullptr;

  // Plays at (x, 0, z) of `position` and goes back to the pool after particleDuration.
  void PositionAndPlay(const glm::vec3& position);

 private:
  engine::Tween scaleTween;
  engine::Tween returnCall_;
};

// The fire running along one explosion arm: it glides towards the arm's newest cell (and half
// a cell beyond) at the physics step and stops at its final target.
class ExplosionTrailEffect : public engine::Component {
 public:
  engine::ParticleSystem* trailParticle = nullptr;
  glm::vec3 dir{0};
  glm::vec3 targetPos{0};
  float followLerpSpeed = 30;
  bool isActive = false;
  bool isFinishing = false;
  ParticlePool* pool = nullptr;

  void PlayEffect(const glm::vec3& startPos, const glm::vec3& direction);
  void SetTarget(const glm::vec3& target, bool isFinalTarget);

 protected:
  void FixedUpdate() override;

 private:
  void StopTrail();
  engine::Tween returnCall_;
};

// The level's bursts, trails and scorch decals. Taking from an empty pool makes a new effect,
// which joins the pool when it comes back.
class ParticlePool : public engine::Component {
 public:
  // Makers of new effects under spawnParent.
  std::function<ExplosionParticle*()> sampleExplosionParticle;
  std::function<ExplosionTrailEffect*()> sampleExplosionTrail;
  // One system with two sub-emitters: scorch on open floor, dust on blocks.
  engine::ParticleSystem* decalParticle = nullptr;
  engine::ParticleSystem* decalAirParticle = nullptr;
  engine::ParticleSystem* decalSolidParticle = nullptr;
  // World height the decals lie at.
  float decalY = -0.48f;

  ExplosionParticle* GetExplosionParticle();
  ExplosionTrailEffect* GetExplosionTrail();
  void ReturnExplosionParticle(ExplosionParticle* p) { explosionParticles_.Return(p); }
  void ReturnExplosionTrail(ExplosionTrailEffect* t) { explosionTrails_.Return(t); }
  void EmitDecalParticle(const glm::vec3& position, CellType cellType);

  const engine::EffectPool<ExplosionParticle>& Bursts() const { return explosionParticles_; }
  const engine::EffectPool<ExplosionTrailEffect>& Trails() const { return explosionTrails_; }
  // Queues the effects made beforehand (the pool's starting size).
  void AddBase(ExplosionParticle* p) { explosionParticles_.Return(p); }
  void AddBase(ExplosionTrailEffect* t) { explosionTrails_.Return(t); }

 private:
  engine::EffectPool<ExplosionParticle> explosionParticles_{
      [this] { return sampleExplosionParticle ? sampleExplosionParticle() : nullptr; }};
  engine::EffectPool<ExplosionTrailEffect> explosionTrails_{
      [this] { return sampleExplosionTrail ? sampleExplosionTrail() : nullptr; }};
};

// Crate and chest break effects: one system each, moved to the spot and played again.
class FracturedCubePool : public engine::Component {
 public:
  engine::ParticleSystem* cubeParticle = nullptr;
  engine::ParticleSystem* ChestDestroyEffect = nullptr;
  // Pieces of a crate per break.
  int cubePieces = 1;

  void EmitCubeParticle(const glm::vec3& position);
  void EmitChestDestroyEffect(const glm::vec3& position);
};

// Shakes the camera on explosions, harder for stronger bombs and nearer ones.
class CameraShaker : public engine::Component {
 public:
  engine::CameraShake* cameraShake = nullptr;
  GameLogic* gameLogic = nullptr;

  // The shake's strength for a bomb of `bombPower` at `distance` from the local player.
  static float Intensity(int bombPower, float distance);
  void OnBombExploded(int owner, const glm::vec3& position, int bombPower);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  bool subscribed_ = false;
};

// A bomb carried on a character's back; set free when the character dies.
class PlayerBackItem : public engine::Component {
 public:
  // Drops as a loose body under `parent`, shrinks away 2.5 s later and hides.
  void SetFree(engine::SceneObject& parent);
  bool IsFree() const { return free_; }

 private:
  engine::Routine FallAndVanish();
  bool free_ = false;
};

// Switches a character between its animated pose and a falling ragdoll.
class RagdollController : public engine::Component {
 public:
  engine::Ragdoll* ragdoll = nullptr;

  void SetRagdoll(bool active);
  engine::Rigidbody* MainRigidbody() const;
  void ResetTransforms();
};

// Footstep and jump sounds from the character's animation, on its owner's peer.
class CharStepSoundByAnim : public engine::Component {
 public:
  VadidurizPlayerController* pc = nullptr;
  void PlayStepSound();
  void PlayJumpSound();
};

}  // namespace game::Vadiduriz

#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/physics/physics_types.h"
#include "engine/tween.h"

namespace engine {
class Collider;
class Transform;
namespace ui {
class Text;
}
}  // namespace engine

namespace game::Vadiduriz {

class GameLogic;

// The burning fuse on a bomb's model.
class BombFuseAnim : public engine::Component {
 public:
  engine::Transform* fuseHolder = nullptr;
  void SetFuseDistance(float dist);
};

// The throb of a bomb as its fuse burns down: faster and harder towards the end.
struct BombPulse {
  glm::vec2 amplitudeRange{0.03f, 0.18f};
  glm::vec2 frequencyRange{1, 7};
  // The factor on the base scale `elapsed` seconds into a fuse of `fuseTime`.
  float ScaleAt(float elapsed, float fuseTime) const;
};

// A bomb as every peer sees and touches it: made from the host's RPC, it blocks movement once
// its placer has stepped off, slides when kicked, and is removed only by its explosion.
class BombDummyBase : public engine::Component, public engine::ITriggerListener {
 public:
  int bombId = 0;
  engine::Collider* _bombCollider = nullptr;
  engine::Transform* modelParent = nullptr;
  engine::ui::Text* bombPowerText = nullptr;
  engine::Transform* bombLightParticleParent = nullptr;
  float yPos = 0.05f;
  GameLogic* _gameLogic = nullptr;

  virtual void OnBombSpawned() {}
  virtual bool IsRemote() const { return false; }
  // Stops a slide, jumps to `start` and slides to `to`.
  void KickBomb(const glm::vec3& start, const glm::vec3& to);
  // The label shows power / 4.
  void ConfigBombPowerText(int bombPower);
  // The explosion took it.
  void Remove();
  bool IsSliding() const;

  void OnTriggerExit(engine::Collider& other) override;

 protected:
  void Start() override;
  void LateUpdate() override;

  engine::Tween _moveTween;
  engine::Tween jumpTween;
  engine::Tween kickTween;
};

// A bomb with a fuse: its model throbs and its fuse shrinks as the fuse burns.
class BombDummy : public BombDummyBase {
 public:
  float fuseTime = 3;
  BombFuseAnim* fuseAnim = nullptr;
  bool hasExploded = false;
  BombPulse pulse;
  glm::vec3 baseScale{1};

  void OnBombSpawned() override;

 protected:
  void Update() override;

 private:
  double _renderStartTime = -1;
};

// A bomb without a fuse.
class RemoteBombDummy : public BombDummyBase {
 public:
  bool IsRemote() const override { return true; }
};

}  // namespace game::Vadiduriz

#pragma once

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace game::ClosestAnswer {

// A thud when the body it sits on hits something, at most one per cooldown.
class PlayerCollisionSFX : public engine::Component, public engine::ICollisionListener {
 public:
  float collisionSfxCooldown = 0.4f;

  void OnCollisionEnter(const engine::Collision& collision) override;
  // The thud rule on its own clock: true when a thud plays at `now`.
  bool TryPlay(double now);

 private:
  double _lastPlayTime = -999;
};

}  // namespace game::ClosestAnswer

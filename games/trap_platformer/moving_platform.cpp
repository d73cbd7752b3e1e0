/*
 * Drives a kinematic body to and fro between its spawn position and a point MoveDistance along +x.
 * Spawned fixes both ends once, so changing MoveDistance later has no effect on them. Movement
 * runs on network ticks with state authority; rotation is separate and advances one step per
 * RotatePlatform call.
 */
#include "games/trap_platformer/moving_platform.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

void MovingPlatform::Spawned() {
  body_ = GetObject().GetComponent<engine::Rigidbody>();
  if (!body_) body_ = &GetObject().AddComponent<engine::Rigidbody>();
  body_->isKinematic = true;
  body_->useGravity = false;
  startPosition_ = GetTransform().Position();
  targetPosition_ = startPosition_ + glm::vec3(1, 0, 0) * MoveDistance;
}

void MovingPlatform::FixedUpdateNetwork() {
  if (!HasStateAuthority() || !body_) return;
  const glm::vec3 goal = movingForward ? targetPosition_ : startPosition_;
  const glm::vec3 at = GetTransform().Position();
  const float distance = glm::length(goal - at);
  if (distance > 0.01f) {
    // The cap stops an overshoot: at speed 2 and a tick of 0.02 the step is 0.04, but 0.03 from
    // the goal it is 0.03.
    const float step = std::min(MoveSpeed * Runner()->DeltaTime(), distance);
    body_->MovePosition(at + (goal - at) / distance * step);
  } else {
    movingForward = !movingForward;
  }
}

void MovingPlatform::RotatePlatform() {
  if (!body_) return;
  const glm::quat goal = glm::quat(glm::radians(targetRotation));
  const float f = std::clamp(rotationSpeed * GetApp().GetTime().deltaTime, 0.0f, 1.0f);
  body_->MoveRotation(glm::slerp(GetTransform().Rotation(), goal, f));
}

void MovingPlatform::SetTargetRotationZ(float degrees) {
  targetRotation.z = degrees;
}

}  // namespace game::ZivuZazarave

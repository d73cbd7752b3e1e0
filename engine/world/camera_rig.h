#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/physics/physics_types.h"
#include "engine/tween.h"

namespace engine {

class Transform;

// Moves its object towards a target after every frame's updates: each frame it covers the
// fraction 1 - (1 - followSpeed)^(dt * referenceFps) of the way (so `followSpeed` of the way
// per frame at the reference rate, and the same per second at any rate).
class CameraFollow : public Component {
 public:
  Transform* target = nullptr;
  glm::vec3 offset{0};
  float followSpeed = 0.3f;
  float referenceFps = 60;
  // Off: keeps its own height.
  bool followY = true;
  bool clampPosition = false;
  glm::vec3 minPosition{-1e9f};
  glm::vec3 maxPosition{1e9f};
  // Turns to look at the target as well.
  bool lookAtTarget = false;

  glm::vec3 DesiredPosition() const;
  // Jumps to the desired position now.
  void Snap();
  // The fraction of the way covered in a frame of dt seconds.
  static float FollowFraction(float followSpeed, float referenceFps, float dt);

 protected:
  void LateUpdate() override;
};

// Keeps its object (a camera) at `distance` from a pivot on a target, at a yaw and pitch the
// game turns; with an obstacle mask, a ray from the pivot pulls it in front of what is in the
// way (triggers ignored).
class CameraOrbit : public Component {
 public:
  Transform* target = nullptr;
  glm::vec3 pivotOffset{0, 1.5f, 0};
  float yaw = 0;
  float pitch = 20;
  float distance = 6;
  float minPitch = -30, maxPitch = 80;
  uint32_t obstacleMask = 0;
  float minDistance = 0.5f;
  // Degrees per pixel for Rotate's pointer deltas.
  float sensitivity = 0.25f;

  void Rotate(const glm::vec2& pointerDelta);
  // Places the camera now (LateUpdate does it every frame).
  void Apply();

 protected:
  void LateUpdate() override;
};

// Shakes its object's local rotation or position around where it was when the shake began.
class CameraShake : public Component {
 public:
  // A rotation shake of `strength` degrees; a new shake first puts the rotation back.
  Tween ShakeRotation(float duration, float strength, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true, const std::string& id = {});
  Tween ShakePosition(float duration, float strength, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true, const std::string& id = {});
  void StopShake();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Tween Begin(std::function<void(const glm::vec3&)> apply, float duration, float strength,
              int vibrato, float randomness, bool fadeOut, const std::string& id);
  glm::quat restRotation_{1, 0, 0, 0};
  glm::vec3 restPosition_{0};
  bool shaking_ = false;
  glm::vec3 offset_{0};
};

}  // namespace engine

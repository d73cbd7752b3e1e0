#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace game::Vadiduriz {

// The camera rig over the maze: it glides after its target at a frame-rate independent pace,
// and on SetTarget jumps there and turns to the grid axis nearest the direction from the target
// towards the world's origin.
class StaticFollowCamera : public engine::Component {
 public:
  engine::Transform* target = nullptr;
  engine::Camera* Cam = nullptr;
  float followSpeed = 0.3f;
  float referenceFps = 60;
  bool useFixedTargetPosition = true;
  glm::vec3 fixedTargetPos{0};
  bool FollowY = false;
  bool clampCameraPosition = false;
  glm::vec3 minPosition{-1e9f};
  glm::vec3 maxPosition{1e9f};
  // The camera's world position when the target was last set.
  glm::vec3 startPosition{0};

  void SetTarget(engine::Transform* newTarget);
  glm::vec3 DesiredPosition() const;
  // The rig's yaw for a target at `position`, or none when the target stands over the origin.
  static bool SnappedYaw(const glm::vec3& position, float& yawDegrees);
  glm::vec3 CameraPosition() const;

 protected:
  void FixedUpdate() override;
  void LateUpdate() override;
};

}  // namespace game::Vadiduriz

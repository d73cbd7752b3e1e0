/*
 * Moves a camera rig after a target over the ground plane. SetTarget puts the rig in place at once
 * and turns it to a quarter turn; from then on LateUpdate closes a share of the remaining gap.
 * Both aim at DesiredPosition, which in fixed-target mode reads the position that SetTarget and
 * FixedUpdate store.
 */
#include "games/bomb_maze/static_follow_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/transform.h"
#include "engine/world/camera_rig.h"

namespace game::Vadiduriz {

bool StaticFollowCamera::SnappedYaw(const glm::vec3& position, float& yawDegrees) {
  const float x = -position.x, z = -position.z;
  // Within 0.01 units of the origin there is no usable direction; yawDegrees stays unwritten and
  // SetTarget keeps the old rotation.
  if (x * x + z * z <= 0.0001f) return false;
  const float yaw = glm::degrees(std::atan2(x, z));
  // A target at (3, 0, 1) gives about -108 degrees, -1.2 quarter turns, and so a yaw of -90.
  yawDegrees = engine::text::RoundHalfEvenF(yaw / 90) * 90;
  return true;
}

glm::vec3 StaticFollowCamera::DesiredPosition() const {
  glm::vec3 p = useFixedTargetPosition ? fixedTargetPos : target->Position();
  // Keeping the rig's own height here means the glide leaves it unchanged.
  if (!FollowY) p.y = GetTransform().Position().y;
  if (clampCameraPosition) {
    p.x = std::clamp(p.x, minPosition.x, maxPosition.x);
    p.z = std::clamp(p.z, minPosition.z, maxPosition.z);
  }
  return p;
}

glm::vec3 StaticFollowCamera::CameraPosition() const {
  return Cam ? Cam->GetTransform().Position() : GetTransform().Position();
}

void StaticFollowCamera::SetTarget(engine::Transform* newTarget) {
  target = newTarget;
  if (target) {
    if (useFixedTargetPosition) fixedTargetPos = target->Position();
    GetTransform().SetPosition(DesiredPosition());
    float yaw;
    if (SnappedYaw(target->Position(), yaw))
      GetTransform().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
  }
  if (Cam) startPosition = Cam->GetTransform().Position();
}

void StaticFollowCamera::FixedUpdate() {
  if (useFixedTargetPosition && target) fixedTargetPos = target->Position();
}

void StaticFollowCamera::LateUpdate() {
  if (!target) return;
  // A negative speed freezes the rig, while values above 1 count as 1.
  float t = followSpeed < 0
                ? 0
                : engine::CameraFollow::FollowFraction(std::clamp(followSpeed, 0.0f, 1.0f),
                                                       referenceFps, GetApp().GetTime().deltaTime);
  t = std::clamp(t, 0.0f, 1.0f);
  const glm::vec3 p = GetTransform().Position();
  GetTransform().SetPosition(p + (DesiredPosition() - p) * t);
}

}  // namespace game::Vadiduriz

/*
 * Three components that drive a camera object: one eases towards a target, one circles a pivot,
 * one shakes the local pose. The first two do their work in LateUpdate, which runs after the
 * frame's updates, so they read where the target ended up, and they do nothing while the target is
 * null. The shake has no update of its own: a tween owned by the App calls back into it, so the
 * tween must be killed before the component goes away.
 */
#include "engine/world/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {

namespace {
// Yaw and pitch that turn +z towards `forward`, with no roll. A direction too short to normalise
// gives the identity. Straight down, (0, -1, 0), gives a pitch of +90 degrees, so positive pitch
// looks down.
glm::quat LookAt(const glm::vec3& forward) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = forward / len;
  const float yaw = std::atan2(f.x, f.z);
  const float pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}
}  // namespace

float CameraFollow::FollowFraction(float followSpeed, float referenceFps, float dt) {
  if (followSpeed < 0) return 0;
  const float k = std::clamp(followSpeed, 0.0f, 1.0f);
  // With followSpeed 0.3 at 60 fps, a frame of 1/60 s covers 0.3 and one of 1/30 s covers 1 -
  // 0.7^2 = 0.51, the same as two short frames.
  return std::clamp(1.0f - std::pow(1.0f - k, dt * referenceFps), 0.0f, 1.0f);
}

glm::vec3 CameraFollow::DesiredPosition() const {
  glm::vec3 p = GetTransform().Position();
  if (!target) return p;
  glm::vec3 want = target->Position() + offset;
  if (!followY) want.y = p.y;
  // The limits apply after the offset and to x and z; the height is left alone.
  if (clampPosition) {
    want.x = std::clamp(want.x, minPosition.x, maxPosition.x);
    want.z = std::clamp(want.z, minPosition.z, maxPosition.z);
  }
  return want;
}

void CameraFollow::Snap() {
  if (!target) return;
  GetTransform().SetPosition(DesiredPosition());
  if (lookAtTarget) GetTransform().SetRotation(LookAt(target->Position() - DesiredPosition()));
}

void CameraFollow::LateUpdate() {
  if (!target) return;
  const float t = FollowFraction(followSpeed, referenceFps, GetApp().GetTime().deltaTime);
  Transform& self = GetTransform();
  const glm::vec3 p = self.Position();
  self.SetPosition(p + (DesiredPosition() - p) * t);
  // Aims from the position just written, which still lags behind the desired one.
  if (lookAtTarget) self.SetRotation(LookAt(target->Position() - self.Position()));
}

void CameraOrbit::Rotate(const glm::vec2& pointerDelta) {
  yaw += pointerDelta.x * sensitivity;
  // The clamp stops the camera from tipping over the top. Moving the pointer up lowers the pitch,
  // and with it the camera.
  pitch = std::clamp(pitch - pointerDelta.y * sensitivity, minPitch, maxPitch);
}

void CameraOrbit::Apply() {
  if (!target) return;
  pitch = std::clamp(pitch, minPitch, maxPitch);
  const glm::quat rot = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
  const glm::vec3 pivot = target->Position() + pivotOffset;
  // The camera sits behind the pivot along the view. At pitch 20 and distance 6 it is about 2.05
  // above the pivot and 5.64 behind it.
  const glm::vec3 back = rot * glm::vec3(0, 0, -1);
  float d = distance;
  if (obstacleMask && d > 0.01f) {
    RaycastHit hit;
    if (PhysicsWorld::Of(GetApp()).Raycast(pivot, back, hit, d, obstacleMask,
                                           QueryTriggerInteraction::Ignore))
      d = std::max(hit.distance, minDistance);
  }
  GetTransform().SetPosition(pivot + back * d);
  GetTransform().SetRotation(rot);
}

void CameraOrbit::LateUpdate() {
  Apply();
}

void CameraShake::Awake() {
  restRotation_ = GetTransform().localRotation;
  restPosition_ = GetTransform().localPosition;
}

void CameraShake::OnDestroy() {
  // The tween's callbacks capture `this`, so they must not outlive the component.
  GetApp().Tweens().KillTarget(this);
}

void CameraShake::StopShake() {
  GetApp().Tweens().KillTarget(this);
  if (shaking_) {
    GetTransform().localRotation = restRotation_;
    GetTransform().localPosition = restPosition_;
  }
  shaking_ = false;
}

Tween CameraShake::Begin(std::function<void(const glm::vec3&)> apply, float duration,
                         float strength, int vibrato, float randomness, bool fadeOut,
                         const std::string& id) {
  // Must come before the rest pose is read: otherwise a shake started during another would take a
  // displaced pose as its rest.
  StopShake();
  restRotation_ = GetTransform().localRotation;
  restPosition_ = GetTransform().localPosition;
  shaking_ = true;
  offset_ = glm::vec3(0);
  Tween tw = GetApp().Tweens().Shake<glm::vec3>([this] { return offset_; },
                                                [this, apply = std::move(apply)](glm::vec3 v) {
                                                  offset_ = v;
                                                  apply(v);
                                                },
                                                duration, glm::vec3(strength), vibrato, randomness,
                                                fadeOut);
  // The target tag is what lets KillTarget(this) find the tween. Once a shake completes, StopShake
  // leaves the pose alone, so it does not undo later moves.
  tw.SetTarget(this).OnComplete([this] { shaking_ = false; });
  if (!id.empty()) tw.SetId(id);
  return tw;
}

Tween CameraShake::ShakeRotation(float duration, float strength, int vibrato, float randomness,
                                 bool fadeOut, const std::string& id) {
  Transform* t = &GetTransform();
  return Begin(
      [this, t](const glm::vec3& v) {
        // Built from the rest rotation each time, so offsets do not add up.
        t->localRotation = restRotation_ * glm::quat(glm::radians(v));
      },
      duration, strength, vibrato, randomness, fadeOut, id);
}

Tween CameraShake::ShakePosition(float duration, float strength, int vibrato, float randomness,
                                 bool fadeOut, const std::string& id) {
  Transform* t = &GetTransform();
  return Begin([this, t](const glm::vec3& v) { t->localPosition = restPosition_ + v; }, duration,
               strength, vibrato, randomness, fadeOut, id);
}

}  // namespace engine

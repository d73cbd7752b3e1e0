/*
 * Keeps the view angles, head offsets and hand animator for one local hunter, shared through I(),
 * which returns null when no app is current.
 */
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Animator;
class Camera;
class SceneObject;
class Transform;
}  // namespace engine

namespace game::PaintAndSeek {

class HunterPlayerController;

// The local hunter's first-person camera and hands.
class HunterCameraController : public engine::Component {
 public:
  static HunterCameraController* I();

  engine::Camera* hunterCamera = nullptr;
  glm::vec3 headOffset{0, 1.6f, 0};
  glm::vec3 crouchHeadOffset{0, 1, 0};
  float crouchCameraLerpSpeed = 12;
  // Degrees per unit of look delta. The input collector scales first, so 100 units of drag at 0.08
  // become 8, then 16 degrees.
  float lookSensitivity = 2;
  // The host turns the normalised pitch back into degrees with the hunter controller's own limits,
  // so both pairs must agree or shots leave the crosshair.
  float minPitch = -80, maxPitch = 80;
  engine::Animator* handAnims = nullptr;
  engine::Transform* localShotStartPoint = nullptr;
  engine::SceneObject* holder = nullptr;

  void SetTarget(HunterPlayerController* target);
  HunterPlayerController* Target() const { return target_; }
  void ApplyLook(glm::vec2 lookDelta);
  // Sets the flag alone; LateUpdate eases the height toward it.
  void SetCrouching(bool crouching) { isCrouching_ = crouching; }
  void SetRunning(bool running);
  void TriggerShot();
  void SetCameraActive(bool active);
  glm::vec3 GetLocalShotStartPoint(const glm::vec3& fallbackPoint) const;
  float Yaw() const { return yaw_; }
  float Pitch() const { return pitch_; }
  float ZRotation01() const;
  // The pitch a normalised value stands for (the inverse of ZRotation01).
  static float PitchFromZRotation01(float z01, float minPitch, float maxPitch);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void ApplyRotation();
  HunterPlayerController* target_ = nullptr;
  glm::vec3 currentHeadOffset_{0, 1.6f, 0};
  bool isCrouching_ = false;
  // Degrees. Yaw is not wrapped and may grow past 360; pitch stays within its limits.
  float yaw_ = 0, pitch_ = 0;
};

}  // namespace game::PaintAndSeek

/*
 * Turns look deltas into a first-person view and keeps the camera at the target's head. ApplyLook
 * accumulates yaw and clamped pitch and writes them as a rotation, while LateUpdate sets the
 * position separately. SetTarget has to run before the camera can follow anyone, and it restarts
 * the view from the target's facing.
 */
#include "games/paint_hide/hunter_camera_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hunter_player_controller.h"

namespace game::PaintAndSeek {

HunterCameraController* HunterCameraController::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<HunterCameraController>() : nullptr;
}

void HunterCameraController::Awake() {
  GetApp().SetSingleton<HunterCameraController>(this);
  currentHeadOffset_ = headOffset;
}

float HunterCameraController::ZRotation01() const {
  // Equal limits would divide by zero. With limits of -80 and 80, a level view of 0 gives 0.5.
  if (maxPitch == minPitch) return 0;
  return std::clamp((pitch_ - minPitch) / (maxPitch - minPitch), 0.0f, 1.0f);
}

float HunterCameraController::PitchFromZRotation01(float z01, float lo, float hi) {
  // NaN would pass through the clamp, so it becomes the middle of the range, which is level for
  // symmetric limits.
  if (!std::isfinite(z01)) z01 = 0.5f;
  return lo + std::clamp(z01, 0.0f, 1.0f) * (hi - lo);
}

void HunterCameraController::SetTarget(HunterPlayerController* target) {
  target_ = target;
  // Snaps to the right height instead of easing over from a previous target.
  currentHeadOffset_ = isCrouching_ ? crouchHeadOffset : headOffset;
  if (!target) return;
  yaw_ = target->kcc ? target->kcc->LookYaw() : 0;
  pitch_ = 0;
  ApplyRotation();
  if (holder) holder->SetActive(true);
}

void HunterCameraController::ApplyLook(glm::vec2 d) {
  yaw_ += d.x * lookSensitivity;
  // Positive pitch looks down, so an upward delta is subtracted. The clamp stops the view from
  // tipping over backwards.
  pitch_ = std::clamp(pitch_ - d.y * lookSensitivity, minPitch, maxPitch);
  ApplyRotation();
}

void HunterCameraController::ApplyRotation() {
  // Pitch is applied first and yaw second, about the vertical axis; the reverse order would roll
  // the horizon.
  GetTransform().localRotation = glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0)) *
                                 glm::angleAxis(glm::radians(pitch_), glm::vec3(1, 0, 0));
}

void HunterCameraController::SetRunning(bool running) {
  if (handAnims) handAnims->SetBool("IsRunning", running);
}

void HunterCameraController::TriggerShot() {
  if (handAnims) handAnims->SetTrigger("Shot");
}

void HunterCameraController::SetCameraActive(bool active) {
  if (hunterCamera) hunterCamera->GetObject().SetActive(active);
}

glm::vec3 HunterCameraController::GetLocalShotStartPoint(const glm::vec3& fallback) const {
  return localShotStartPoint ? localShotStartPoint->Position() : fallback;
}

void HunterCameraController::LateUpdate() {
  if (!target_ || !hunterCamera || !target_->IsValid()) return;
  const float t = std::clamp(GetApp().GetTime().deltaTime * crouchCameraLerpSpeed, 0.0f, 1.0f);
  // At 60 frames a second the share is 0.2, so crouching from 1.6 to 1.0 drops to 1.48 on the
  // first frame.
  currentHeadOffset_ += ((isCrouching_ ? crouchHeadOffset : headOffset) - currentHeadOffset_) * t;
  GetTransform().SetPosition(target_->GetTransform().Position() + currentHeadOffset_);
}

}  // namespace game::PaintAndSeek

/*
 * Steers the third-person camera of a hider. SetTarget binds a hider and takes over its facing,
 * TryApplyLook turns the pivot, and LateUpdate moves the pivot with the hider and slides the
 * camera towards a distance set by zoom and obstacles. Opening or closing the paint UI sets the
 * zoom and starts a blend between two pivot heights. When hunting begins the object switches
 * itself off.
 */
#include "games/paint_hide/hider_camera_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/paint_event_manager.h"
#include "games/paint_hide/ui_manager.h"

namespace game::PaintAndSeek {

namespace {

// Eases in and out: 0, 0.5 and 1 map to themselves, while 0.25 gives about 0.15. The clamp lets a
// blend that overshoots its duration land exactly on 1.
float InOutSine(float t) {
  return -(std::cos(3.14159265f * std::clamp(t, 0.0f, 1.0f)) - 1) / 2;
}

// Pitch is applied first and yaw then turns the result about the vertical axis, so the view does
// not roll.
glm::quat YawPitch(float yaw, float pitch) {
  return glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
}

}  // namespace

void HiderCameraController::Start() {
  // The flag keeps a repeated Start from adding the handlers twice.
  if (subscribed_) return;
  subscribed_ = true;
  if (EventManager* hub = EventManager::I()) {
    hub->OnLocalPlayerOpenPaintUI.Add(this, [this](bool open) { OnOpenPaintUI(open); });
    hub->OnZoomSliderValueChangedFromSlider.Add(this, [this](float v) { zoomT = v; });
  }
  if (GameLogic* logic = GameLogic::I())
    logic->OnGameStateChanged.Add(this, [this](GameLogic::GameState s) { OnStateChanged(s); });
}

void HiderCameraController::OnDisable() {
  blending_ = false;
}

void HiderCameraController::SetTarget(HiderPlayerController* target) {
  cameraTarget = target;
  if (!target) return;
  const glm::vec3 e = glm::degrees(glm::eulerAngles(target->GetTransform().Rotation()));
  yaw_ = target->kcc ? target->kcc->LookYaw() : e.y;
  // Brings the angle into the range -180 to 180 before clamping: -30 becomes 330 and then -30
  // again. Without this, 350 would be clamped to maxPitch instead of being read as -10.
  pitch_ = std::fmod(e.x + 360.0f, 360.0f);
  if (pitch_ > 180) pitch_ -= 360;
  pitch_ = std::clamp(pitch_, minPitch, maxPitch);
  cameraModeBlend_ = target->IsPaintMode() ? 1.0f : 0.0f;
  if (cameraPivot) cameraPivot->localRotation = YawPitch(yaw_, pitch_);
  UpdateCameraPivotPosition();
}

void HiderCameraController::SetCameraActive(bool active) {
  if (hiderCamera) hiderCamera->GetObject().SetActive(active);
}

void HiderCameraController::NotifyPaintTouchOnCharacter() {
  if (cameraTarget && cameraTarget->IsPaintMode()) paintLookLocked_ = true;
}

void HiderCameraController::TryApplyLook(glm::vec2 d) {
  if (!cameraPivot) return;
  // Once a touch has landed on the character in paint mode, dragging belongs to the brush and must
  // not turn the view.
  if (cameraTarget && cameraTarget->IsPaintMode() && paintLookLocked_) return;
  if (UI::UIManager* hud = UI::UIManager::I(); hud && hud->IsSwipingElementsOnUI()) return;
  yaw_ += d.x * lookSensitivity;
  pitch_ = std::clamp(pitch_ - d.y * lookSensitivity, minPitch, maxPitch);
  cameraPivot->localRotation = YawPitch(yaw_, pitch_);
}

void HiderCameraController::UpdateCameraPivotPosition() {
  if (!cameraTarget || !cameraPivot) return;
  const glm::vec3 p = cameraTarget->GetTransform().Position();
  const float normal = cameraTarget->normalModeCameraTarget
                           ? cameraTarget->normalModeCameraTarget->Position().y - p.y
                           : cameraOffset.y;
  // Without a paint target both heights are equal and the blend has no effect. With heights of 1.5
  // and 1.0, a blend of 0.5 puts the pivot 1.25 above the hider.
  const float paint = cameraTarget->paintModeCameraTarget
                          ? cameraTarget->paintModeCameraTarget->Position().y - p.y
                          : normal;
  cameraPivot->SetPosition(
      {p.x + cameraOffset.x,
       p.y + normal + (paint - normal) * std::clamp(cameraModeBlend_, 0.0f, 1.0f),
       p.z + cameraOffset.z});
}

void HiderCameraController::OnOpenPaintUI(bool open) {
  zoomT = open ? 0.1f : 0.25f;
  // Starting from the current value avoids a jump when the UI is toggled in the middle of a blend.
  blendFrom_ = cameraModeBlend_;
  blendTo_ = open ? 1.0f : 0.0f;
  blendElapsed_ = 0;
  blending_ = true;
  if (EventManager* hub = EventManager::I()) hub->InvokeZoomValueChanged(zoomT);
}

void HiderCameraController::OnStateChanged(GameLogic::GameState state) {
  if (state == GameLogic::GameState::Hunting) {
    blending_ = false;
    GetObject().SetActive(false);
  }
}

void HiderCameraController::LateUpdate() {
  const float dt = GetApp().GetTime().deltaTime;
  if (blending_) {
    blendElapsed_ += dt;
    // A duration of zero or less finishes the blend at once and avoids the division.
    const float t =
        cameraModeTransitionDuration > 0 ? blendElapsed_ / cameraModeTransitionDuration : 1.0f;
    cameraModeBlend_ = blendFrom_ + (blendTo_ - blendFrom_) * InOutSine(t);
    if (t >= 1) blending_ = false;
  }
  GameLogic* logic = GameLogic::I();
  if (!logic || logic->currentState != GameLogic::GameState::Hiding || !hiderCamera || !cameraPivot)
    return;
  UpdateCameraPivotPosition();
  // Zoom interpolates between the two limits: 2 and 6 with a zoom of 0.25 give 3.
  const float d = minCamZoomDistance +
                  (maxCamZoomDistance - minCamZoomDistance) * std::clamp(zoomT, 0.0f, 1.0f);
  const glm::vec3 v = cameraPivot->Rotation() * glm::vec3(0, 0, d);
  float a = glm::length(v);
  // A ray this short has no reliable direction, and dividing by its length could divide by zero.
  if (a > 0.01f) {
    engine::RaycastHit hit;
    // Hiders and hunters are masked out so that a body near the pivot does not pull the camera in.
    // A hit shortens the distance, but not below the size of minCamRayDistance.
    if (engine::PhysicsWorld::Of(GetApp()).Raycast(
            cameraPivot->Position(), v / a, hit, a,
            engine::kAllLayers & ~(1u << kHiderLayer) & ~(1u << kHunterLayer),
            engine::QueryTriggerInteraction::Ignore))
      a = std::max(hit.distance, std::abs(minCamRayDistance));
  }
  glm::vec3& local = hiderCamera->GetTransform().localPosition;
  // Covers a share of the remaining way each frame, about 17% at 60 frames per second. The clamp
  // prevents overshooting when a frame takes longer than 0.1 seconds.
  local += (glm::vec3(0, 0, -a) - local) * std::clamp(dt * 10, 0.0f, 1.0f);
}

}  // namespace game::PaintAndSeek

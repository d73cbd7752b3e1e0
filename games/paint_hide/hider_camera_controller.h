#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/paint_hide/game_logic.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace game::PaintAndSeek {

class HiderPlayerController;

// The hider's third-person camera: orbits the local hider, blends between a normal and a paint
// framing, zooms by a slider and pulls in in front of obstacles.
class HiderCameraController : public engine::Component {
 public:
  engine::Camera* hiderCamera = nullptr;
  engine::Transform* cameraPivot = nullptr;
  HiderPlayerController* cameraTarget = nullptr;
  glm::vec3 cameraOffset{0, 0, -5};
  float cameraModeTransitionDuration = 0.5f;
  float lookSensitivity = 2;
  float minPitch = -40, maxPitch = 55;
  float minCamZoomDistance = -1, maxCamZoomDistance = -2;
  float minCamRayDistance = -0.5f;
  float zoomT = 0;

  void SetTarget(HiderPlayerController* target);
  void SetCameraActive(bool active);
  void TryApplyLook(glm::vec2 delta);
  void NotifyPaintTouchOnCharacter();
  void NotifyPaintTouchLifted() { paintLookLocked_ = false; }
  float Yaw() const { return yaw_; }
  float Pitch() const { return pitch_; }
  float CameraModeBlend() const { return cameraModeBlend_; }
  void UpdateCameraPivotPosition();

 protected:
  void Start() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void OnOpenPaintUI(bool open);
  void OnStateChanged(GameLogic::GameState state);

  float yaw_ = 0, pitch_ = 0;
  float cameraModeBlend_ = 0;
  float blendFrom_ = 0, blendTo_ = 0, blendElapsed_ = 0;
  bool blending_ = false;
  bool paintLookLocked_ = false;
  bool subscribed_ = false;
};

}  // namespace game::PaintAndSeek

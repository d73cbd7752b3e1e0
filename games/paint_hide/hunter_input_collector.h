#pragma once

#include <set>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/paint_hide/paint_input_data.h"
#include "games/paint_hide/round_runner_link.h"
#include "net/runner_callbacks.h"

namespace engine::ui {
class Canvas;
class OnScreenJoystick;
class RectTransform;
}  // namespace engine::ui
namespace net {
class NetworkRunner;
}

namespace game::PaintAndSeek {

class HunterCameraController;

// Turns touches, the joystick and the buttons (on a desktop: the mouse as a finger, the right
// button held for mouse look, keys for the rest) into the hunter's input while the round is in
// Hunting, and keeps the fire button's cooldown on this device.
class HunterInputCollector : public engine::Component, public net::INetworkRunnerCallbacks {
 public:
  static HunterInputCollector* I();
  static constexpr int kPressHoldPolls = 4;

  float touchLookSensitivity = 0.08f;
  engine::ui::RectTransform* lookZone = nullptr;
  engine::ui::Canvas* rootCanvas = nullptr;
  engine::ui::OnScreenJoystick* joystick = nullptr;
  HunterCameraController* playerCamera = nullptr;
  bool canShoot = false;
  float _shootingTimer = 0;
  float shootingCooldown = 1.5f;

  void SetFirePressed();
  void SetJumpPressed();
  void SetCrouchPressed() { crouchHeld_ = !crouchHeld_; }
  void ToggleCrouch() { crouchHeld_ = !crouchHeld_; }
  void SetCrouchHeld(bool held) { crouchHeld_ = held; }
  void SetMoveInput(glm::vec2 v) { moveInput_ = ClampMove(v); }
  float GetRemainingShootingCooldown() const;

  PaintHideAndSeekHunterInputData Poll();
  void OnInput(net::NetworkRunner* runner, net::NetworkInput& input) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Attach();
  bool InLookZone(glm::vec2 screen) const;
  RoundRunnerLink link_;
  glm::vec2 moveInput_{0};
  int jumpPolls_ = 0;
  int firePolls_ = 0;
  bool crouchHeld_ = false;
  std::set<int> touchesStartedOnUi_;
};

}  // namespace game::PaintAndSeek

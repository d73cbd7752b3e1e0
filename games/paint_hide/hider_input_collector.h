#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/paint_hide/paint_input_data.h"
#include "games/paint_hide/round_runner_link.h"
#include "games/paint_hide/touch_look_router.h"
#include "net/runner_callbacks.h"

namespace engine::ui {
class OnScreenJoystick;
class RectTransform;
class Canvas;
}  // namespace engine::ui
namespace net {
class NetworkRunner;
}

namespace game::PaintAndSeek {

class HiderCameraController;

// Turns the local player's touches (the mouse is one more finger; keys stand in for the
// joystick and the buttons) into one hider input per tick while the round is in Hiding, and
// turns the hider camera by look drags.
class HiderInputCollector : public engine::Component, public net::INetworkRunnerCallbacks {
 public:
  static HiderInputCollector* I();
  // Ticks a press stays in the input, so the host sees it whatever the timing of the ticks.
  static constexpr int kPressHoldPolls = 4;

  float touchLookSensitivity = 0.08f;
  engine::ui::RectTransform* lookZone = nullptr;
  engine::ui::Canvas* rootCanvas = nullptr;
  HiderCameraController* playerCamera = nullptr;
  engine::ui::OnScreenJoystick* joystick = nullptr;
  bool isRotatingCameraCurrently = false;

  void SetJumpPressed() { jumpPolls_ = kPressHoldPolls; }
  void SetFirePressed() { firePolls_ = kPressHoldPolls; }
  void AddLookDelta(glm::vec2 d) { lookDelta_ += d; }
  void SetMoveInput(glm::vec2 v) { moveInput_ = ClampMove(v); }
  void SetDescending(bool held) { isDescending_ = held; }
  bool IsPaintModeActive() const;
  bool IsTouchInLookZone(glm::vec2 screen) const;

  // The input for this tick (what the runner is handed).
  PaintHideAndSeekInputData Poll();
  void OnInput(net::NetworkRunner* runner, net::NetworkInput& input) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Attach();
  void ReadTouchLookInput();
  RoundRunnerLink link_;
  TouchLookRouter router_;
  glm::vec2 moveInput_{0};
  glm::vec2 lookDelta_{0};
  int jumpPolls_ = 0;
  int firePolls_ = 0;
  bool isDescending_ = false;
};

}  // namespace game::PaintAndSeek

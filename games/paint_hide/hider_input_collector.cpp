/*
 * Collects input at frame rate and hands it out at tick rate. Update reads the jump key and passes
 * the pointers through the touch router, whose look drags turn the camera at once and also add up
 * in lookDelta_. OnInput calls Poll, which builds the tick's data, clears the look sum and counts
 * down the button holds. Poll therefore changes state and must run once per tick.
 */
#include "games/paint_hide/hider_input_collector.h"

#include "engine/app.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/hider_camera_controller.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/paint_keys.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

HiderInputCollector* HiderInputCollector::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<HiderInputCollector>() : nullptr;
}

void HiderInputCollector::Awake() {
  GetApp().SetSingleton<HiderInputCollector>(this);
}

void HiderInputCollector::Attach() {
  link_.Join(*this);
}

void HiderInputCollector::OnDisable() {
  link_.Leave(GetApp(), *this);
}

void HiderInputCollector::OnDestroy() {
  OnDisable();
}

bool HiderInputCollector::IsPaintModeActive() const {
  return playerCamera && playerCamera->cameraTarget && playerCamera->cameraTarget->IsPaintMode();
}

// Without a look zone the whole screen accepts look drags.
bool HiderInputCollector::IsTouchInLookZone(glm::vec2 screen) const {
  if (!lookZone) return true;
  return engine::ui::RectangleContainsScreenPoint(*lookZone, screen,
                                                  rootCanvas ? rootCanvas->EventCamera() : nullptr);
}

void HiderInputCollector::Update() {
  Attach();
  if (GetApp().GetInput().GetKeyDown(kJumpKey)) SetJumpPressed();
  ReadTouchLookInput();
}

void HiderInputCollector::ReadTouchLookInput() {
  const engine::Input& in = GetApp().GetInput();
  std::vector<LookTouch> touches;
  // Keeps real touches and the left mouse button; other pointer ids never reach the router.
  for (const engine::Pointer& p : in.Pointers())
    if (p.id >= 0 || p.id == engine::Input::kMouseLeft)
      touches.push_back({p.id, p.phase, p.position, p.delta});
  engine::ui::UiSystem& ui = engine::ui::UiSystem::Of(GetApp());
  TouchLookRouter::Context c;
  c.paintMode = IsPaintModeActive();
  c.screenWidth = static_cast<float>(GetApp().GetScreen().width);
  c.overUi = [&ui](int id) { return ui.IsPointerOverUi(id); };
  c.inLookZone = [this](glm::vec2 p) { return IsTouchInLookZone(p); };
  std::optional<glm::vec2> look = router_.Process(touches, c);
  isRotatingCameraCurrently = router_.IsRotating();
  if (look) {
    const glm::vec2 d = *look * touchLookSensitivity;
    // Summed, not assigned, as several frames can pass between two polls.
    lookDelta_ += d;
    if (playerCamera) playerCamera->TryApplyLook(d);
  }
}

PaintHideAndSeekInputData HiderInputCollector::Poll() {
  PaintHideAndSeekInputData data;
  glm::vec2 move = joystick && joystick->IsPressed() ? ClampMove(joystick->Direction())
                                                     : KeyboardMove(GetApp().GetInput());
  // The value from SetMoveInput counts only when joystick and keyboard give nothing.
  if (glm::length(move) == 0) move = moveInput_;
  if (playerCamera && playerCamera->hiderCamera) {
    const float yaw = playerCamera->Yaw();
    // Turns the move from camera space to world space: at yaw 90, forward (0, 1) becomes (1, 0).
    // Without a camera the move goes out unturned.
    const glm::vec3 turned =
        glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) * glm::vec3(move.x, 0, move.y);
    move = ClampMove({turned.x, turned.z});
  }
  const engine::Input& in = GetApp().GetInput();
  data.Buttons.Set(PaintHideAndSeekInputData::BUTTON_JUMP, jumpPolls_ > 0);
  data.Buttons.Set(PaintHideAndSeekInputData::BUTTON_FIRE, firePolls_ > 0);
  data.MoveInput = move;
  data.LookDelta = lookDelta_;
  data.IsDescending = isDescending_ || in.GetKey(kDescendKey) ? 1 : 0;
  // Counted down after the buttons are set, so a press with a count of 4 shows in exactly four
  // polls.
  if (jumpPolls_ > 0) --jumpPolls_;
  if (firePolls_ > 0) --firePolls_;
  lookDelta_ = glm::vec2(0);
  return data;
}

void HiderInputCollector::OnInput(net::NetworkRunner*, net::NetworkInput& input) {
  GameLogic* logic = GameLogic::I();
  // Returns before Poll, so outside Hiding nothing is written to the input.
  if (!logic || !logic->IsValid() || logic->currentState != GameLogic::GameState::Hiding) return;
  input.Set(Poll());
}

}  // namespace game::PaintAndSeek

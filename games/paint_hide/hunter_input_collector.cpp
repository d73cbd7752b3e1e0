/*
 * Gathers the local hunter's touches, mouse and keys each frame and packs them into network input
 * when the runner asks. Update turns the camera directly and records presses as countdowns, which
 * Poll then reads and lowers. Frames and ticks run at different rates, so these counters carry a
 * press from one to the other. Input is sent only while the round is in Hunting.
 */
#include "games/paint_hide/hunter_input_collector.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/hunter_camera_controller.h"
#include "games/paint_hide/paint_keys.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

namespace {
// Mouse buttons come as pointers with negative ids, whereas fingers have ids from 0 up.
constexpr int kMouseRight = -2;
}

HunterInputCollector* HunterInputCollector::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<HunterInputCollector>() : nullptr;
}

void HunterInputCollector::Awake() {
  GetApp().SetSingleton<HunterInputCollector>(this);
  // A cooldown of no length would let every tick fire.
  shootingCooldown = std::max(shootingCooldown, 0.05f);
}

void HunterInputCollector::Attach() {
  link_.Join(*this);
}

void HunterInputCollector::OnDisable() {
  link_.Leave(GetApp(), *this);
}

void HunterInputCollector::OnDestroy() {
  OnDisable();
}

// Ignored during the cooldown. The bit stays set for four polls so that a single lost or skipped
// input does not swallow the press; the hunter controller acts on its rising edge, so this still
// gives one shot.
void HunterInputCollector::SetFirePressed() {
  if (!canShoot) return;
  canShoot = false;
  firePolls_ = kPressHoldPolls;
}

void HunterInputCollector::SetJumpPressed() {
  // Jumping also ends a crouch, so the hunter does not drop back into it on landing.
  jumpPolls_ = kPressHoldPolls;
  crouchHeld_ = false;
}

// Meaningful while canShoot is false: the timer runs only then and returns to 0 once the next shot
// is ready.
float HunterInputCollector::GetRemainingShootingCooldown() const {
  return std::max(shootingCooldown - _shootingTimer, 0.0f);
}

bool HunterInputCollector::InLookZone(glm::vec2 screen) const {
  if (!lookZone) return true;
  return engine::ui::RectangleContainsScreenPoint(*lookZone, screen,
                                                  rootCanvas ? rootCanvas->EventCamera() : nullptr);
}

void HunterInputCollector::Update() {
  Attach();
  // Repeated each frame because the field is public and may be changed after Awake.
  shootingCooldown = std::max(shootingCooldown, 0.05f);
  // canShoot starts out false, so the first shot also waits for a full cooldown.
  if (!canShoot) {
    _shootingTimer += GetApp().GetTime().deltaTime;
    if (_shootingTimer >= shootingCooldown) {
      _shootingTimer = 0;
      canShoot = true;
    }
  }
  const engine::Input& in = GetApp().GetInput();
  if (in.GetKeyDown(kFireKey)) SetFirePressed();
  if (in.GetKeyDown(kJumpKey)) SetJumpPressed();
  if (in.GetKeyDown(kCrouchKey)) ToggleCrouch();
  engine::ui::UiSystem& ui = engine::ui::UiSystem::Of(GetApp());
  // One pointer at most turns the camera per frame; two dragging fingers would otherwise add up to
  // double speed.
  bool looked = false;
  for (const engine::Pointer& p : in.Pointers()) {
    const bool finger = p.id >= 0 || p.id == engine::Input::kMouseLeft;
    if (p.id == kMouseRight) {
      // Mouse look on a desktop: the right button held.
      if (!looked && playerCamera && p.delta != glm::vec2(0)) {
        playerCamera->ApplyLook(p.delta * touchLookSensitivity);
        looked = true;
      }
      continue;
    }
    if (!finger) continue;
    // A touch that began on the UI stays excluded until it ends, so sliding off a button does not
    // swing the view. Removing the id at the end matters because a later touch may reuse it.
    if (p.phase == engine::PointerPhase::Began && ui.IsPointerOverUi(p.id))
      touchesStartedOnUi_.insert(p.id);
    if (p.phase == engine::PointerPhase::Ended) {
      touchesStartedOnUi_.erase(p.id);
      continue;
    }
    if (p.phase != engine::PointerPhase::Moved || touchesStartedOnUi_.count(p.id)) continue;
    if (!looked && InLookZone(p.position) && playerCamera) {
      playerCamera->ApplyLook(p.delta * touchLookSensitivity);
      looked = true;
    }
  }
}

PaintHideAndSeekHunterInputData HunterInputCollector::Poll() {
  PaintHideAndSeekHunterInputData data;
  // The pressed joystick comes first, then the keyboard; the value from SetMoveInput counts only
  // if those give nothing.
  glm::vec2 move = joystick && joystick->IsPressed() ? ClampMove(joystick->Direction())
                                                     : KeyboardMove(GetApp().GetInput());
  if (glm::length(move) == 0) move = moveInput_;
  if (playerCamera) {
    // Makes the movement relative to the view: with yaw 90, forward (0, 1) becomes (1, 0). The
    // hunter controller can then use it as a world direction.
    const glm::vec3 turned = glm::angleAxis(glm::radians(playerCamera->Yaw()), glm::vec3(0, 1, 0)) *
                             glm::vec3(move.x, 0, move.y);
    move = ClampMove({turned.x, turned.z});
  }
  data.MoveInput = move;
  data.CameraYaw = playerCamera ? playerCamera->Yaw() : 0.0f;
  data.CameraZRotation01 = playerCamera ? playerCamera->ZRotation01() : 0.5f;
  data.Buttons.Set(PaintHideAndSeekHunterInputData::ButtonJump, jumpPolls_ > 0);
  data.Buttons.Set(PaintHideAndSeekHunterInputData::ButtonFire, firePolls_ > 0);
  data.Buttons.Set(PaintHideAndSeekHunterInputData::ButtonCrouch, crouchHeld_);
  // Lowered after packing, so a press is reported in exactly four polls.
  if (jumpPolls_ > 0) --jumpPolls_;
  if (firePolls_ > 0) --firePolls_;
  return data;
}

void HunterInputCollector::OnInput(net::NetworkRunner*, net::NetworkInput& input) {
  GameLogic* logic = GameLogic::I();
  if (!logic || !logic->IsValid() || logic->currentState != GameLogic::GameState::Hunting) return;
  input.Set(Poll());
}

}  // namespace game::PaintAndSeek

/*
 * Turns taps, the Space key and the stick into one input structure per network poll. Clicks arrive
 * through button events and Space through Update, and both only leave a mark in a counter or a
 * flag; Poll, called from OnInput, reads and uses up those marks. OnEnable registers with the
 * runner and the buttons, and OnDisable takes those registrations back. A bot driving the local
 * player bypasses the stick and the marks.
 */
#include "games/bomb_maze/input_collector.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/transform.h"
#include "engine/ui/joystick.h"
#include "games/bomb_maze/ai_controller.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/static_follow_camera.h"
#include "net/network_runner.h"
#include "ui/hud/button_press_events.h"

namespace game::Vadiduriz {

// At yaw 0 the stick's up is +z; at yaw 90, stick (0, 1) becomes (1, 0, 0). The length is kept, so
// a half-pushed stick stays half.
glm::vec3 VadidurizInputCollector::CameraRelative(glm::vec2 stick, float cameraYawDegrees) {
  const glm::quat yaw = glm::angleAxis(glm::radians(cameraYawDegrees), glm::vec3(0, 1, 0));
  glm::vec3 d = yaw * glm::vec3(stick.x, 0, stick.y);
  d.y = 0;
  return d;
}

void VadidurizInputCollector::OnEnable() {
  if (!runner_) runner_ = PlayerRegistry::CurrentRunner();
  if (runner_) {
    runner_->ProvideInput = true;
    runner_->AddCallbacks(this);
  }
  if (placeBombButtonEvents)
    placeBombButtonEvents->onPointerDown.Add(this, [this] { OnPlaceBombClicked(); });
  if (remoteExplodeButtonEvents)
    remoteExplodeButtonEvents->onPointerDown.Add(this, [this] { OnRemoteExplodeClicked(); });
}

void VadidurizInputCollector::OnDisable() {
  if (runner_) runner_->RemoveCallbacks(this);
  if (placeBombButtonEvents) placeBombButtonEvents->onPointerDown.RemoveAll(this);
  if (remoteExplodeButtonEvents) remoteExplodeButtonEvents->onPointerDown.RemoveAll(this);
}

void VadidurizInputCollector::OnPlaceBombClicked() {
  // max renews the hold instead of adding to it: a second tap with 2 polls left goes back to the
  // default 3, not to 5.
  _placeBombHoldTicksLeft = std::max(_placeBombHoldTicksLeft, clickHoldTicks);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
  engine::LogInfo("Place Bomb Clicked");
}

void VadidurizInputCollector::OnRemoteExplodeClicked() {
  _remoteExplodeHoldTicksLeft = std::max(_remoteExplodeHoldTicksLeft, clickHoldTicks);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
  engine::LogInfo("Remote Explode Clicked");
}

void VadidurizInputCollector::Update() {
  // A press seen in a frame counts for the next poll.
  if (GetApp().GetInput().GetKeyDown(engine::Key::Space)) spacePressed_ = true;
}

VadidurizInputData VadidurizInputCollector::Poll() {
  VadidurizInputData data;
  // A bot plays for the local player: its input, turned from (x, z) into the world's (x, 0, z).
  VadidurizPlayerController* local = gameLogic ? gameLogic->localController : nullptr;
  if (local && local->aiController && !local->IsAI) {
    // Outside a running game, or once dead, the default data goes out, with no movement.
    if (!gameLogic->IsGameRunning() || local->isPlayerDead) return data;
    const VadidurizInputData bot = local->aiController->BuildInput();
    data.JoystickValue = {bot.JoystickValue.x, 0, bot.JoystickValue.y};
    data.Buttons = bot.Buttons;
    return data;
  }
  if (joystick && cameraController) {
    const glm::vec3 forward = cameraController->GetTransform().Forward();
    // atan2 takes x first, so the angle is measured from +z towards +x, which matches the rotation
    // in CameraRelative.
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    data.JoystickValue = CameraRelative(joystick->Direction(), yaw);
  }
  if (spacePressed_) {
    // Cleared here rather than in Update, so a press between polls is kept until one poll takes
    // it.
    spacePressed_ = false;
    _placeBombHoldTicksLeft = std::max(_placeBombHoldTicksLeft, clickHoldTicks);
  }
  // The buttons are set before the counters drop, so a hold of 3 covers exactly three polls.
  data.Buttons.Set(VadidurizInputData::BUTTON_PLACE_BOMB, _placeBombHoldTicksLeft > 0);
  data.Buttons.Set(VadidurizInputData::BUTTON_REMOTE_EXPLODE, _remoteExplodeHoldTicksLeft > 0);
  if (_placeBombHoldTicksLeft > 0) --_placeBombHoldTicksLeft;
  if (_remoteExplodeHoldTicksLeft > 0) --_remoteExplodeHoldTicksLeft;
  return data;
}

void VadidurizInputCollector::OnInput(net::NetworkRunner*, net::NetworkInput& input) {
  input.Set(Poll());
}

}  // namespace game::Vadiduriz

#pragma once

#include "engine/component.h"
#include "games/bomb_maze/input_data.h"
#include "net/runner_callbacks.h"

namespace engine::ui {
class OnScreenJoystick;
}

namespace game {
class ButtonPressEvents;
}

namespace game::Vadiduriz {

class GameLogic;
class StaticFollowCamera;

// The local player's input, once per tick: the on-screen stick turned by the camera's yaw, and
// the two buttons, each tap held for a few polls so the host sees it even if a poll is lost.
// Space places a bomb too. When a bot plays for the local player, its input goes instead.
class VadidurizInputCollector : public engine::Component, public net::INetworkRunnerCallbacks {
 public:
  engine::ui::OnScreenJoystick* joystick = nullptr;
  StaticFollowCamera* cameraController = nullptr;
  ButtonPressEvents* placeBombButtonEvents = nullptr;
  ButtonPressEvents* remoteExplodeButtonEvents = nullptr;
  GameLogic* gameLogic = nullptr;
  int clickHoldTicks = 3;
  int _placeBombHoldTicksLeft = 0;
  int _remoteExplodeHoldTicksLeft = 0;

  void OnPlaceBombClicked();
  void OnRemoteExplodeClicked();
  // One poll: what goes to the host this tick.
  VadidurizInputData Poll();
  // The stick's (x, y) on the ground, turned by the camera's yaw.
  static glm::vec3 CameraRelative(glm::vec2 stick, float cameraYawDegrees);

  void OnInput(net::NetworkRunner* runner, net::NetworkInput& input) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  net::NetworkRunner* runner_ = nullptr;
  bool spacePressed_ = false;
};

}  // namespace game::Vadiduriz

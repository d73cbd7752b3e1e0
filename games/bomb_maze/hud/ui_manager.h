#pragma once

#include "engine/component.h"

namespace engine {
class SceneObject;
}

namespace game::Vadiduriz {

class GameLogic;

// The local player's touch controls: the remote button appears with the remote detonator, and
// the stick and both bomb buttons go at the local player's death.
class UiManager : public engine::Component {
 public:
  GameLogic* gameLogic = nullptr;
  engine::SceneObject* joystick = nullptr;
  engine::SceneObject* bombButton = nullptr;
  engine::SceneObject* remoteBombButton = nullptr;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  bool subscribed_ = false;
};

}  // namespace game::Vadiduriz

#pragma once

#include "core/session/session_screens.h"
#include "engine/component.h"

namespace engine {
class SceneObject;
}

namespace game {

// Tells a host back from the background that leaving the app pauses the room. The session layer
// decides when (at most once a day); registers itself as the App's IHostBackgroundWarning.
class HostBackgroundWarningPopUp : public engine::Component, public IHostBackgroundWarning {
 public:
  static HostBackgroundWarningPopUp* I();

  engine::SceneObject* popUpHolder = nullptr;

  void ShowPopUp() override;
  void HidePopUp();

 protected:
  void Awake() override;
};

}  // namespace game

#pragma once

#include <climits>
#include <optional>

#include "core/room/screen_hooks.h"
#include "engine/component.h"
#include "ui/menu/ui_base.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Text;
}

namespace game {

// The big start countdown. The game loader shows it when the start countdown begins, feeds it
// the time left every frame and hides it when the game starts. Registers itself as the App's
// ICountDownUI.
class CountDownUI : public engine::Component, public ICountDownUI, public IUIController {
 public:
  static CountDownUI* I();

  engine::SceneObject* countDownHolder = nullptr;
  engine::ui::Text* countDownText = nullptr;
  // The second shown last; INT_MIN before the first.
  int _lastShownSecond = INT_MIN;

  void ShowUI() override;
  void HideUI() override;
  void UpdateCountDown(std::optional<float> secondsLeft) override;

 protected:
  void Awake() override;
};

}  // namespace game

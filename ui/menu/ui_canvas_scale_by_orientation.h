#pragma once

#include "engine/app.h"
#include "engine/component.h"

namespace engine::ui {
class CanvasScaler;
}

namespace game {

class GlobalVisualSettings;

// Matches the canvas to the screen height in portrait and mostly to the width otherwise.
class UI_CanvasScaleByOrientation : public engine::Component {
 public:
  static constexpr float kPortraitMatch = 1;
  static constexpr float kLandscapeMatch = 0.65f;

  engine::ui::CanvasScaler* canvasScaler = nullptr;

  void OnOrientationChanged(engine::ScreenOrientation orientation);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  GlobalVisualSettings* subscribedTo_ = nullptr;
};

}  // namespace game

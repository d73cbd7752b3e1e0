#pragma once

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/app.h"
#include "engine/component.h"

namespace engine::ui {
class CanvasScaler;
}

namespace game {

class GlobalVisualSettings;

// Matches the canvas to the screen height in portrait and mostly to the width otherwise. The
// menu and lobby screens are laid out for portrait: in those phases the canvas keeps matching
// the height in any orientation, so a landscape window shows them whole and in proportion,
// centred between the background's sides.
class UI_CanvasScaleByOrientation : public engine::Component {
 public:
  static constexpr float kPortraitMatch = 1;
  static constexpr float kLandscapeMatch = 0.65f;

  engine::ui::CanvasScaler* canvasScaler = nullptr;

  void OnOrientationChanged(engine::ScreenOrientation orientation);
  void OnGamePhaseChange(GamePhase phase);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void Apply();

  GlobalVisualSettings* subscribedTo_ = nullptr;
  PhaseSubscription phase_;
  engine::ScreenOrientation orientation_ = engine::ScreenOrientation::Portrait;
  GamePhase gamePhase_ = GamePhase::Menu;
};

}  // namespace game

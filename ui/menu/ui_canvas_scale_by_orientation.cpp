/*
 * Chooses how the canvas scaler weighs width against height from two inputs, the screen
 * orientation and the game phase. Each input arrives through its own subscription and is stored in
 * a field, and Apply then works out the match from both, so it does not matter which one changes
 * first. Start fills both fields before the first Apply.
 */
#include "ui/menu/ui_canvas_scale_by_orientation.h"

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"

namespace game {

void UI_CanvasScaleByOrientation::Start() {
  orientation_ = GetApp().GetScreen().orientation;
  if (GameManager* gm = GameManager::I()) gamePhase_ = gm->currentGamePhase;
  phase_.Subscribe("UI_CanvasScaleByOrientation", [this](GamePhase p) { OnGamePhaseChange(p); });
  Apply();
  GlobalVisualSettings* visuals = GlobalVisualSettings::I();
  if (!visuals) {
    engine::LogWarning("UI_CanvasScaleByOrientation: no GlobalVisualSettings to follow");
    return;
  }
  subscribedTo_ = visuals;
  visuals->OnOrientationChanged.Add(
      this, [this](engine::ScreenOrientation o) { OnOrientationChanged(o); });
}

void UI_CanvasScaleByOrientation::OnDisable() {
  phase_.Unsubscribe();
  // The stored pointer is used only while it is still the current singleton, so a replaced
  // settings object is never touched.
  if (subscribedTo_ && subscribedTo_ == GlobalVisualSettings::I())
    subscribedTo_->OnOrientationChanged.RemoveAll(this);
  subscribedTo_ = nullptr;
}

void UI_CanvasScaleByOrientation::OnOrientationChanged(engine::ScreenOrientation orientation) {
  orientation_ = orientation;
  Apply();
}

void UI_CanvasScaleByOrientation::OnGamePhaseChange(GamePhase phase) {
  gamePhase_ = phase;
  Apply();
}

// For example, landscape in Lobby gives 1, landscape in Game gives 0.65.
void UI_CanvasScaleByOrientation::Apply() {
  if (!canvasScaler) return;
  const bool portraitScreens = gamePhase_ == GamePhase::Menu || gamePhase_ == GamePhase::Lobby;
  canvasScaler->matchWidthOrHeight =
      orientation_ == engine::ScreenOrientation::Portrait || portraitScreens ? kPortraitMatch
                                                                             : kLandscapeMatch;
}

}  // namespace game

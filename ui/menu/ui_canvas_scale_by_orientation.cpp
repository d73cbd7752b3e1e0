#include "ui/menu/ui_canvas_scale_by_orientation.h"

#include "core/app/global_visual_settings.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"

namespace game {

void UI_CanvasScaleByOrientation::Start() {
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
  if (subscribedTo_ && subscribedTo_ == GlobalVisualSettings::I())
    subscribedTo_->OnOrientationChanged.RemoveAll(this);
  subscribedTo_ = nullptr;
}

void UI_CanvasScaleByOrientation::OnOrientationChanged(engine::ScreenOrientation orientation) {
  if (!canvasScaler) return;
  canvasScaler->matchWidthOrHeight =
      orientation == engine::ScreenOrientation::Portrait ? kPortraitMatch : kLandscapeMatch;
}

}  // namespace game

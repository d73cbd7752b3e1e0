#include "games/draw_it/draw_it_hud.h"

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "games/draw_it/brush_texture.h"
#include "games/draw_it/draw_it_input_collector.h"
#include "games/draw_it/drawing_canvas.h"
#include "games/draw_it/game_logic.h"

namespace game::DrawIt {

void BuildDrawItHud(engine::SceneObject& gameObject, GameLogic& logic) {
  engine::ui::RectTransform& root = engine::ui::AddNode(gameObject, "DrawItHud");
  auto& canvas = root.GetObject().AddComponent<engine::ui::Canvas>();
  canvas.renderMode = engine::ui::RenderMode::ScreenSpaceOverlay;
  auto& scaler = root.GetObject().AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 1;
  engine::ui::RectTransform& area = engine::ui::AddNode(root.GetObject(), "DrawingArea");
  area.sizeDelta = {900, 900};
  area.GetObject().AddComponent<engine::ui::RawImage>();
  auto& drawing = area.GetObject().AddComponent<DrawingCanvas>();
  drawing.brushTexture = MakeSoftBrushTexture();
  area.GetObject().AddComponent<DrawItInputCollector>();
  logic.drawingCanvas = &drawing;
}

}  // namespace game::DrawIt

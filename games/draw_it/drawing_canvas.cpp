/*
 * Ties the raster canvas to a UI raw image. On waking it draws into the image's own texture when
 * that is a plain RGBA8 one, and otherwise into a blank one that it puts into the image. The
 * pixels held at that moment are kept, and FillEmpty copies them back, so emptying restores the
 * starting picture.
 */
#include "games/draw_it/drawing_canvas.h"

#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/graphic.h"

namespace game::DrawIt {

void DrawingCanvas::Awake() {
  rawImage_ = GetObject().GetComponent<engine::ui::RawImage>();
  std::shared_ptr<engine::Texture> own = rawImage_ ? rawImage_->texture : nullptr;
  if (own && !own->IsRenderTarget() && own->Format() == engine::TextureFormat::RGBA8) {
    Adopt(own);
  } else {
    if (own)
      engine::LogError(engine::text::Format("[DrawingCanvas] '{0}' texture formatı {1}. ",
                                            own->name,
                                            own->IsRenderTarget() ? "RenderTexture" : "R8") +
                       "Lütfen Import Settings'de Format=RGBA32, Read/Write=true yapın.");
    CreateBlank();
    if (rawImage_) rawImage_->texture = DisplayTexture();
  }
  clearPixels_ = raster_.Pixels();
  CurrentBrush();
}

void DrawingCanvas::FillEmpty() {
  if (clearPixels_.empty()) return;
  raster_.CopyPixels(clearPixels_);
}

void DrawingCanvas::DrawStroke(const std::vector<glm::vec2>& uvs, Color32 color, int size) {
  StoreLastCommand(color, size);
  if (uvs.empty()) return;
  // A size of zero or less is drawn as 1, while StoreLastCommand has already kept the size as
  // passed, even for an empty stroke.
  int n = size <= 0 ? 1 : size;
  const BrushPixels* brush = CurrentBrush();
  if (uvs.size() == 1) {
    glm::ivec2 p = raster_.UVToPixel(uvs[0]);
    raster_.Stamp(p.x, p.y, color, n, brush);
  } else {
    for (size_t i = 1; i < uvs.size(); ++i)
      raster_.Line(raster_.UVToPixel(uvs[i - 1]), raster_.UVToPixel(uvs[i]), color, n, brush);
  }
  MarkDirty();
}

void DrawingCanvas::NotifyUndoRedoStates() {
  OnUndoStateChanged.Invoke(CanUndo());
  OnRedoStateChanged.Invoke(CanRedo());
}

}  // namespace game::DrawIt

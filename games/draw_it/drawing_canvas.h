#pragma once

#include <vector>

#include "engine/event.h"
#include "games/draw_it/raster_canvas.h"

namespace engine::ui {
class RawImage;
}

namespace game::DrawIt {

// The local screen canvas: a UI raw image the local player draws on. Only the local player's
// own strokes reach it.
class DrawingCanvas : public RasterCanvas {
 public:
  DrawingCanvas() {
    textureWidth = 384;
    textureHeight = 384;
  }

  // Size and colour of the last drawn command; the colour at spawn is the player's pen colour.
  int brushSize = 32;
  Color32 brushColor = kBlack;

  // The undo or redo history is not empty.
  engine::Event<bool> OnUndoStateChanged;
  engine::Event<bool> OnRedoStateChanged;

  // One point stamps once; more draw the segments between consecutive points.
  void DrawStroke(const std::vector<glm::vec2>& uvs, Color32 color, int size);
  void NotifyUndoRedoStates();
  engine::ui::RawImage* RawImage() const { return rawImage_; }

 protected:
  void Awake() override;
  const char* Tag() const override { return "[DrawingCanvas]"; }
  bool SkipsNonPositiveSizes() const override { return false; }
  void FillEmpty() override;
  void HistoryChanged() override { NotifyUndoRedoStates(); }
  void StoreLastCommand(Color32 color, int size) override {
    brushColor = color;
    brushSize = size;
  }

 private:
  engine::ui::RawImage* rawImage_ = nullptr;
  std::vector<Color32> clearPixels_;
};

}  // namespace game::DrawIt

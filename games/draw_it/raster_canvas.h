#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/draw_it/pixel_raster.h"
#include "net/warning_limiter.h"

namespace engine {
class Texture;
}

namespace game::DrawIt {

// What the screen canvas and the boards share: the pixel array, its display texture, the brush,
// the two histories and their log lines. The texture is refreshed from the pixels at most once a
// frame (and before an export), so a burst of commands costs one copy.
class RasterCanvas : public engine::Component {
 public:
  int textureWidth = 256;
  int textureHeight = 256;
  Color32 backgroundColor = kWhite;
  // Read once into the brush array; read again when another texture is assigned.
  std::shared_ptr<engine::Texture> brushTexture;
  int maxUndoSteps = 15;
  bool debugUndoLogs = true;

  void DrawPoint(glm::vec2 uv, Color32 color, int size);
  void DrawSegment(glm::vec2 uvA, glm::vec2 uvB, Color32 color, int size);
  void SaveUndoState();
  void UndoLastStroke();
  void RedoLastStroke();
  bool CanUndo() const { return raster_.UndoCount() > 0; }
  bool CanRedo() const { return raster_.RedoCount() > 0; }
  // Fills with the background colour and empties both histories; cannot be undone.
  void ClearCanvas();
  // The picture as a PNG file (upright: the bottom image row is pixel row 0); empty on failure.
  std::vector<uint8_t> ExportPNG();
  glm::ivec2 UVToPixel(glm::vec2 uv) const { return raster_.UVToPixel(uv); }
  // Every pixel is the background colour (nothing is drawn).
  bool IsBlank() const;

  // Copies the pixels into the texture when they changed since the last copy.
  void ApplyDirtyTexture();
  const std::shared_ptr<engine::Texture>& DisplayTexture() const { return texture_; }
  const PixelRaster& Raster() const { return raster_; }
  bool IsDirty() const { return dirty_; }
  // The brush array, renewed when brushTexture changed; null without a brush.
  const BrushPixels* CurrentBrush();

 protected:
  // "[DrawingCanvas]" or "[WorldDrawingCanvas]".
  virtual const char* Tag() const = 0;
  // The board stamps nothing for a size of 0 or less; the screen canvas treats it as 1.
  virtual bool SkipsNonPositiveSizes() const = 0;
  // The pixels an empty canvas holds.
  virtual void FillEmpty();
  // After a history change (snapshot, undo, redo, clear).
  virtual void HistoryChanged() {}
  // Tool hooks of the board.
  virtual void AfterSnapshot() {}
  virtual void AfterDot(glm::vec2 /*uv*/) {}
  virtual void AfterSegment(glm::vec2 /*uvA*/, glm::vec2 /*uvB*/) {}
  virtual void AfterHistoryStep() {}
  virtual void AfterClear() {}
  virtual void StoreLastCommand(Color32 /*color*/, int /*size*/) {}

  // A new texture of the canvas's size, filled with the background colour.
  void CreateBlank();
  // Takes `texture` as the display texture and sizes the canvas to it.
  void Adopt(std::shared_ptr<engine::Texture> texture);
  void LateUpdate() override;
  // A debug note (when debugUndoLogs): strokes come from peers, so thirty notes a window are
  // written, then a count of the rest.
  void Note(const std::string& line, bool warning = false) const;
  void MarkDirty() { dirty_ = true; }

  PixelRaster raster_;
  mutable net::WarningLimiter notes_{{10, 30, 4, 0}};

 private:
  void HistoryStep(bool undo);
  std::shared_ptr<engine::Texture> texture_;
  std::shared_ptr<engine::Texture> cachedBrushTexture_;
  BrushPixels brush_;
  bool dirty_ = false;
};

}  // namespace game::DrawIt

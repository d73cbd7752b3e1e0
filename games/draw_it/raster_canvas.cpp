/*
 * Keeps a drawing board's pixels in memory and mirrors them into a texture. Points and segments
 * change only the raster and mark it dirty; LateUpdate then copies it once, however many strokes
 * arrived in that frame. Undo, redo and clear copy at once instead. After a successful change the
 * matching After call runs, so a derived canvas can add its own step.
 */
#include "games/draw_it/raster_canvas.h"

#include <cstring>

#include "engine/app.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/render/png.h"
#include "engine/render/texture.h"
#include "engine/text.h"
#include "games/draw_it/brush_texture.h"

namespace game::DrawIt {

using engine::text::Format;

const BrushPixels* RasterCanvas::CurrentBrush() {
  // The brush is read again only when the pointer changes; new pixels inside the same texture are
  // not noticed.
  if (brushTexture != cachedBrushTexture_) {
    cachedBrushTexture_ = brushTexture;
    brush_ = brushTexture ? ReadBrush(*brushTexture) : BrushPixels{};
  }
  return brush_.Empty() ? nullptr : &brush_;
}

void RasterCanvas::Note(const std::string& line, bool warning) const {
  if (!debugUndoLogs) return;
  const double now = GetApp().GetTime().realtimeSinceStartup;
  notes_.Flush(now, std::string(Tag()) + " ", [](const std::string& l) { engine::LogInfo(l); });
  if (!notes_.Allow("board notes", now)) return;
  if (warning)
    engine::LogWarning(line);
  else
    engine::LogInfo(line);
}

void RasterCanvas::FillEmpty() {
  raster_.Fill(backgroundColor);
}

void RasterCanvas::CreateBlank() {
  raster_.Reset(textureWidth, textureHeight, backgroundColor);
  // The size is read back from the raster so that the texture is created to match it, which
  // ApplyDirtyTexture requires.
  textureWidth = raster_.Width();
  textureHeight = raster_.Height();
  texture_ = std::make_shared<engine::Texture>(textureWidth, textureHeight);
  texture_->name = Tag();
  texture_->filter = engine::FilterMode::Bilinear;
  texture_->wrap = engine::WrapMode::Clamp;
  dirty_ = true;
  ApplyDirtyTexture();
}

void RasterCanvas::Adopt(std::shared_ptr<engine::Texture> texture) {
  textureWidth = texture->Width();
  textureHeight = texture->Height();
  // Only the size of the given texture is taken over; its picture is replaced by the background
  // colour. The texture must not be null.
  raster_.Reset(textureWidth, textureHeight, backgroundColor);
  texture_ = std::move(texture);
  dirty_ = true;
  ApplyDirtyTexture();
}

void RasterCanvas::ApplyDirtyTexture() {
  if (!dirty_ || !texture_) return;
  int w = raster_.Width(), h = raster_.Height();
  auto& data = texture_->Data();
  // On a size mismatch nothing is copied and dirty_ stays set, so the next call tries again.
  if (texture_->Width() != w || texture_->Height() != h ||
      data.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
    return;
  // The texture's rows run from the top; the canvas's row 0 is the bottom.
  const auto& px = raster_.Pixels();
  // In a canvas of height 4, row 0 goes to texture row 3 and row 3 to row 0. The copy relies on a
  // Color32 being four bytes.
  for (int y = 0; y < h; ++y)
    std::memcpy(&data[static_cast<size_t>((h - 1 - y) * w) * 4], &px[static_cast<size_t>(y * w)],
                static_cast<size_t>(w) * 4);
  texture_->MarkDirty();
  dirty_ = false;
}

void RasterCanvas::LateUpdate() {
  ApplyDirtyTexture();
}

void RasterCanvas::DrawPoint(glm::vec2 uv, Color32 color, int size) {
  // The command is stored before the size check, so it is remembered even when the canvas skips
  // the dot.
  StoreLastCommand(color, size);
  if (size <= 0) {
    if (SkipsNonPositiveSizes()) return;
    size = 1;
  }
  glm::ivec2 p = raster_.UVToPixel(uv);
  raster_.Stamp(p.x, p.y, color, size, CurrentBrush());
  MarkDirty();
  AfterDot(uv);
}

void RasterCanvas::DrawSegment(glm::vec2 uvA, glm::vec2 uvB, Color32 color, int size) {
  StoreLastCommand(color, size);
  // A size of zero or less is either skipped or drawn as size 1, as the canvas chooses.
  if (size <= 0) {
    if (SkipsNonPositiveSizes()) return;
    size = 1;
  }
  raster_.Line(raster_.UVToPixel(uvA), raster_.UVToPixel(uvB), color, size, CurrentBrush());
  MarkDirty();
  AfterSegment(uvA, uvB);
}

void RasterCanvas::SaveUndoState() {
  if (raster_.SaveUndoState(maxUndoSteps) != HistoryResult::Ok) {
    Note(Format("{0} SaveUndoState failed. Pixels are null or empty.", Tag()), true);
    return;
  }
  HistoryChanged();
  AfterSnapshot();
  Note(Format("{0} Undo state saved. Count: {1}", Tag(), raster_.UndoCount()));
}

void RasterCanvas::UndoLastStroke() {
  HistoryStep(true);
}

void RasterCanvas::RedoLastStroke() {
  HistoryStep(false);
}

void RasterCanvas::HistoryStep(bool undo) {
  const char* what = undo ? "Undo" : "Redo";
  // Without a texture the raster is not asked at all, so no history step is used up.
  HistoryResult r = !texture_ ? HistoryResult::NoPixels : undo ? raster_.Undo() : raster_.Redo();
  switch (r) {
    case HistoryResult::NoState:
      Note(Format("{0} {1} failed. No {2} state available.", Tag(), what, undo ? "undo" : "redo"));
      return;
    case HistoryResult::NoPixels:
      Note(Format("{0} {1} failed. Texture or pixels are null.", Tag(), what), true);
      return;
    case HistoryResult::SizeMismatch:
      Note(Format("{0} {1} failed. Pixel array size mismatch.", Tag(), what), true);
      return;
    case HistoryResult::Ok:
      break;
  }
  dirty_ = true;
  ApplyDirtyTexture();
  // Reached only on success; the failed cases above return with the pixels untouched.
  HistoryChanged();
  AfterHistoryStep();
  Note(Format("{0} {1} applied. Remaining undo: {2}, redo: {3}", Tag(), what, raster_.UndoCount(),
              raster_.RedoCount()));
}

void RasterCanvas::ClearCanvas() {
  if (raster_.Pixels().empty()) return;
  FillEmpty();
  dirty_ = true;
  ApplyDirtyTexture();
  // The histories go too, so a clear cannot be undone.
  raster_.ClearHistories();
  HistoryChanged();
  AfterClear();
  Note(Format("{0} Canvas cleared. Undo/Redo states cleared.", Tag()));
}

bool RasterCanvas::IsBlank() const {
  // The comparison is exact, so one differing pixel is enough; a raster without pixels counts as
  // blank.
  for (const Color32& c : raster_.Pixels())
    if (!(c == backgroundColor)) return false;
  return true;
}

std::vector<uint8_t> RasterCanvas::ExportPNG() {
  ApplyDirtyTexture();
  int w = raster_.Width(), h = raster_.Height();
  // An empty result stands for both a canvas without pixels and a failed encoding; only the latter
  // is logged.
  if (raster_.Pixels().empty()) return {};
  engine::Image image(w, h);
  const auto& px = raster_.Pixels();
  // The image is built from the raster, not the texture, with the same row flip so that it comes
  // out upright.
  for (int y = 0; y < h; ++y)
    std::memcpy(&image.pixels[static_cast<size_t>((h - 1 - y) * w) * 4],
                &px[static_cast<size_t>(y * w)], static_cast<size_t>(w) * 4);
  std::string error;
  auto bytes = engine::EncodePng(image, &error);
  if (!bytes) {
    engine::LogError(Format("{0} PNG export failed: {1}", Tag(), error));
    return {};
  }
  return std::move(*bytes);
}

}  // namespace game::DrawIt

#include "games/draw_it/pixel_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/text.h"

namespace game::DrawIt {

namespace {

int RoundToInt(float v) {
  return static_cast<int>(engine::text::RoundHalfEvenF(v));
}

uint8_t Channel(float v) {
  // The integer part, kept to 8 bits.
  int i = static_cast<int>(v);
  return static_cast<uint8_t>(std::clamp(i, 0, 255));
}

}  // namespace

Color32 AlphaBlend(Color32 src, Color32 dst, float a) {
  float keep = 1.0f - a;
  Color32 out;
  out.r = Channel(static_cast<float>(src.r) * a + static_cast<float>(dst.r) * keep);
  out.g = Channel(static_cast<float>(src.g) * a + static_cast<float>(dst.g) * keep);
  out.b = Channel(static_cast<float>(src.b) * a + static_cast<float>(dst.b) * keep);
  out.a = 255;
  return out;
}

Color32 ColorFromFloats(float r, float g, float b, float a) {
  auto to8 = [](float v) -> uint8_t {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v > 1.0f) v = 1.0f;
    return static_cast<uint8_t>(RoundToInt(v * 255.0f));
  };
  return {to8(r), to8(g), to8(b), to8(a)};
}

glm::vec4 ColorToFloats(Color32 c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void PixelRaster::Reset(int width, int height, Color32 fill) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
  ClearHistories();
}

glm::ivec2 PixelRaster::UVToPixel(glm::vec2 uv) const {
  int x = RoundToInt(uv.x * static_cast<float>(width_ - 1));
  int y = RoundToInt(uv.y * static_cast<float>(height_ - 1));
  return {std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1)};
}

void PixelRaster::Stamp(int cx, int cy, Color32 color, int size, const BrushPixels* brush) {
  if (brush && !brush->Empty())
    StampBrush(cx, cy, color, size, *brush);
  else
    StampDisc(cx, cy, color, size);
}

void PixelRaster::StampDisc(int cx, int cy, Color32 color, int size) {
  int r = std::max(size / 2, 1);
  int r2 = r * r;
  int y0 = std::max(cy - r, 0), y1 = std::min(cy + r, height_ - 1);
  for (int y = y0; y <= y1; ++y) {
    int dy = y - cy;
    int x0 = std::max(cx - r, 0), x1 = std::min(cx + r, width_ - 1);
    Color32* row = &pixels_[static_cast<size_t>(y * width_)];
    for (int x = x0; x <= x1; ++x) {
      int dx = x - cx;
      if (dx * dx + dy * dy <= r2) row[x] = color;
    }
  }
}

const std::vector<int>& PixelRaster::SampleMap(int n, int side, bool rows) {
  Map& m = rows ? rows_ : columns_;
  if (m.n == n && m.side == side) return m.index;
  m.n = n;
  m.side = side;
  m.index.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    int s = 0;
    if (n > 1) {
      float t = static_cast<float>(i) / static_cast<float>(n - 1);
      s = RoundToInt(t * static_cast<float>(side - 1));
    }
    m.index[static_cast<size_t>(i)] = std::clamp(s, 0, side - 1);
  }
  return m.index;
}

void PixelRaster::StampBrush(int cx, int cy, Color32 color, int size, const BrushPixels& brush) {
  int n = std::max(size, 1);
  int left = cx - n / 2, bottom = cy - n / 2;
  const std::vector<int>& cols = SampleMap(n, brush.width, false);
  const std::vector<int>& rows = SampleMap(n, brush.height, true);
  float colorAlpha = static_cast<float>(color.a) / 255.0f;
  for (int j = 0; j < n; ++j) {
    int y = bottom + j;
    if (y < 0 || y >= height_) continue;
    int bj = rows[static_cast<size_t>(j)];
    Color32* row = &pixels_[static_cast<size_t>(y * width_)];
    for (int i = 0; i < n; ++i) {
      int x = left + i;
      if (x < 0 || x >= width_) continue;
      const Color32& b = brush.At(cols[static_cast<size_t>(i)], bj);
      if (b.a == 0) continue;
      float a = colorAlpha * (static_cast<float>(b.a) / 255.0f);
      if (a <= 0.0f) continue;
      Color32 tint{static_cast<uint8_t>(color.r * b.r / 255),
                   static_cast<uint8_t>(color.g * b.g / 255),
                   static_cast<uint8_t>(color.b * b.b / 255), 255};
      row[x] = AlphaBlend(tint, row[x], a);
    }
  }
}

void PixelRaster::Line(glm::ivec2 from, glm::ivec2 to, Color32 color, int size,
                       const BrushPixels* brush) {
  int x = from.x, y = from.y;
  int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  int err = dx - dy;
  while (true) {
    Stamp(x, y, color, size, brush);
    if (x == to.x && y == to.y) break;
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

int PixelRaster::LineSteps(glm::ivec2 from, glm::ivec2 to) {
  return std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) + 1;
}

void PixelRaster::Fill(Color32 color) {
  std::fill(pixels_.begin(), pixels_.end(), color);
}

bool PixelRaster::CopyPixels(const std::vector<Color32>& source) {
  if (source.size() != pixels_.size()) return false;
  pixels_ = source;
  return true;
}

HistoryResult PixelRaster::SaveUndoState(int maxSteps) {
  if (pixels_.empty()) return HistoryResult::NoPixels;
  undo_.push_back(pixels_);
  size_t keep = static_cast<size_t>(std::max(maxSteps, 1));
  if (undo_.size() > keep) undo_.erase(undo_.begin(), undo_.end() - static_cast<long>(keep));
  redo_.clear();
  return HistoryResult::Ok;
}

HistoryResult PixelRaster::Step(std::vector<std::vector<Color32>>& from,
                                std::vector<std::vector<Color32>>& to) {
  if (from.empty()) return HistoryResult::NoState;
  if (pixels_.empty()) return HistoryResult::NoPixels;
  if (from.back().size() != pixels_.size()) {
    from.pop_back();
    return HistoryResult::SizeMismatch;
  }
  to.push_back(pixels_);
  pixels_ = std::move(from.back());
  from.pop_back();
  return HistoryResult::Ok;
}

HistoryResult PixelRaster::Undo() {
  return Step(undo_, redo_);
}

HistoryResult PixelRaster::Redo() {
  return Step(redo_, undo_);
}

void PixelRaster::ClearHistories() {
  undo_.clear();
  redo_.clear();
}

}  // namespace game::DrawIt

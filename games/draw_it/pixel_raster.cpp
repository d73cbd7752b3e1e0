/*
 * Keeps a drawing as a flat array of pixels, row after row, and paints on it with discs or tinted
 * brush images. Line walks from pixel to pixel and stamps at each one, and the stamps clip
 * themselves to the canvas. Undo and redo are two stacks of whole-canvas copies, so SaveUndoState
 * has to be called before an edit, not after it. Reset sets the size and empties both stacks.
 */
#include "games/draw_it/pixel_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/text.h"

namespace game::DrawIt {

namespace {

// Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2.
int RoundToInt(float v) {
  return static_cast<int>(engine::text::RoundHalfEvenF(v));
}

}  // namespace

Color32 ColorFromFloats(float r, float g, float b, float a) {
  auto to8 = [](float v) -> uint8_t {
    // Written as a negated test because a comparison with NaN is false, which sends NaN to 0 as
    // well.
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
  // At least one pixel each way keeps width_ - 1 and height_ - 1 from going negative in UVToPixel.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
  // Old snapshots may have another size and would no longer fit the canvas.
  ClearHistories();
}

// Maps 0 to the first pixel and 1 to the last: on a width of 5, 0.5 gives pixel 2. Coordinates
// outside that range land on the edge.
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
  // The radius is at least 1, so a size of 1 still paints five pixels, the centre and its four
  // neighbours.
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

// A stored value is returned without looking at the pixels, so it must be renewed when they
// change. The final `| 1` keeps a computed value from being 0, which stands for none stored.
uint64_t BrushPixels::Fingerprint() const {
  if (fingerprint) return fingerprint;
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(width));
  mix(static_cast<uint64_t>(height));
  for (const Color32& c : pixels)
    mix(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24);
  return h | 1;
}

const PixelRaster::Kernel& PixelRaster::KernelFor(int n, Color32 color, const BrushPixels& brush) {
  if (kernels_.empty()) kernels_.resize(64);
  // Sizes that differ by 64 share a slot, so 5 and 69 replace each other. The returned reference
  // holds only until another request reuses its slot.
  Kernel& k = kernels_[static_cast<size_t>(n) % kernels_.size()];
  uint64_t id = brush.Fingerprint();
  if (k.n == n && k.color == color && k.brush == id) return k;
  k.n = n;
  k.color = color;
  k.brush = id;
  size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
  k.tint.assign(count, Color32{});
  // Brush pixels skipped below keep weight 0, which StampBrush reads as "leave the canvas alone".
  k.weight.assign(count, 0.0f);
  // The brush column or row under square offset i: round(i / (n - 1) * (side - 1)).
  auto sample = [n](int i, int side) {
    int s = 0;
    if (n > 1) {
      float t = static_cast<float>(i) / static_cast<float>(n - 1);
      s = RoundToInt(t * static_cast<float>(side - 1));
    }
    return std::clamp(s, 0, side - 1);
  };
  float colorAlpha = static_cast<float>(color.a) / 255.0f;
  for (int j = 0; j < n; ++j) {
    int bj = sample(j, brush.height);
    for (int i = 0; i < n; ++i) {
      const Color32& b = brush.At(sample(i, brush.width), bj);
      if (b.a == 0) continue;
      float a = colorAlpha * (static_cast<float>(b.a) / 255.0f);
      if (a <= 0.0f) continue;
      size_t at = static_cast<size_t>(j * n + i);
      k.weight[at] = a;
      // The tint multiplies channel by channel, so a white brush pixel keeps the color and a
      // channel of 200 under 128 becomes 100. Opacity is carried by the weight alone.
      k.tint[at] = {static_cast<uint8_t>(color.r * b.r / 255),
                    static_cast<uint8_t>(color.g * b.g / 255),
                    static_cast<uint8_t>(color.b * b.b / 255), 255};
    }
  }
  return k;
}

void PixelRaster::StampBrush(int cx, int cy, Color32 color, int size, const BrushPixels& brush) {
  int n = std::max(size, 1);
  // An even size reaches one pixel further to the low side: size 4 at 10 covers 8 to 11.
  int left = cx - n / 2, bottom = cy - n / 2;
  const Kernel& k = KernelFor(n, color, brush);
  // Rows and columns outside the canvas are skipped.
  int i0 = std::max(0, -left), i1 = std::min(n, width_ - left);
  int j0 = std::max(0, -bottom), j1 = std::min(n, height_ - bottom);
  for (int j = j0; j < j1; ++j) {
    Color32* row = &pixels_[static_cast<size_t>((bottom + j) * width_ + left)];
    const float* weight = &k.weight[static_cast<size_t>(j * n)];
    const Color32* tint = &k.tint[static_cast<size_t>(j * n)];
    for (int i = i0; i < i1; ++i)
      if (weight[i] > 0.0f) row[i] = AlphaBlend(tint[i], row[i], weight[i]);
  }
}

// Bresenham's line: err decides whether a step moves in x, in y or in both. From (0,0) to (3,1) it
// stamps (0,0), (1,0), (2,1) and (3,1). Equal end points give a single stamp.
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

// Equals the number of stamps Line makes, both ends included: 4 for the line from (0,0) to (3,1).
int PixelRaster::LineSteps(glm::ivec2 from, glm::ivec2 to) {
  return std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) + 1;
}

void PixelRaster::Fill(Color32 color) {
  std::fill(pixels_.begin(), pixels_.end(), color);
}

bool PixelRaster::CopyPixels(const std::vector<Color32>& source) {
  // A picture of another size is refused and the canvas stays as it was.
  if (source.size() != pixels_.size()) return false;
  pixels_ = source;
  return true;
}

HistoryResult PixelRaster::SaveUndoState(int maxSteps) {
  if (pixels_.empty()) return HistoryResult::NoPixels;
  size_t keep = static_cast<size_t>(std::max(maxSteps, 1));
  // The oldest snapshot's buffer takes the new one when the history is full.
  while (undo_.size() >= keep) {
    spare_ = std::move(undo_.front());
    undo_.erase(undo_.begin());
  }
  if (spare_.empty() && !redo_.empty()) spare_ = std::move(redo_.back());
  // A new edit starts from here, so the undone states no longer follow from the canvas.
  redo_.clear();
  spare_.assign(pixels_.begin(), pixels_.end());
  undo_.push_back(std::move(spare_));
  // Makes the moved-from buffer definitely empty, as the spare_.empty() test above expects on the
  // next call.
  spare_.clear();
  return HistoryResult::Ok;
}

HistoryResult PixelRaster::Step(std::vector<std::vector<Color32>>& from,
                                std::vector<std::vector<Color32>>& to) {
  if (from.empty()) return HistoryResult::NoState;
  if (pixels_.empty()) return HistoryResult::NoPixels;
  if (from.back().size() != pixels_.size()) {
    // The unusable snapshot is dropped, so the next call can reach the one beneath it.
    from.pop_back();
    return HistoryResult::SizeMismatch;
  }
  // The current canvas goes to the other stack first, which is what lets Undo and Redo reverse
  // each other.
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
  // One buffer is kept so the next snapshot can reuse its memory.
  if (!undo_.empty()) spare_ = std::move(undo_.back());
  undo_.clear();
  redo_.clear();
}

}  // namespace game::DrawIt

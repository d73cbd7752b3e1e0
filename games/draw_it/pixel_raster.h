#pragma once

// The raster engine shared by the screen canvas and the boards: a CPU pixel array with brush
// stamps, Bresenham segments and the undo and redo histories. Integer pixel walks and
// single-precision blends only, so copies fed with the same commands hold the same pixels on
// every peer and at every optimisation level.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace game::DrawIt {

// An 8-bit RGBA colour.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color32&) const = default;
};

static_assert(sizeof(Color32) == 4);

inline constexpr Color32 kWhite{255, 255, 255, 255};
inline constexpr Color32 kBlack{0, 0, 0, 255};

// A brush image read from its texture: pixels with row 0 at the bottom.
struct BrushPixels {
  int width = 0;
  int height = 0;
  std::vector<Color32> pixels;
  // A fingerprint of the size and pixels (0: not taken yet); stamp kernels are kept by it.
  uint64_t fingerprint = 0;
  bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
  const Color32& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  uint64_t Fingerprint() const;
};

// Outcome of a history step.
enum class HistoryResult { Ok, NoState, NoPixels, SizeMismatch };

class PixelRaster {
 public:
  // A canvas of width x height filled with `fill`; both histories empty.
  void Reset(int width, int height, Color32 fill);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Index x + y * Width(), row 0 at the bottom.
  const std::vector<Color32>& Pixels() const { return pixels_; }
  std::vector<Color32>& MutablePixels() { return pixels_; }
  Color32 At(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }

  // Canvas coordinate (u from the left, v from the bottom) to its pixel.
  glm::ivec2 UVToPixel(glm::vec2 uv) const;
  // One brush stamp centred on a pixel: a hard disc without a brush, else the brush square
  // blended over the canvas.
  void Stamp(int cx, int cy, Color32 color, int size, const BrushPixels* brush);
  // Stamps at every pixel of the line walk between two pixels, both ends included.
  void Line(glm::ivec2 from, glm::ivec2 to, Color32 color, int size, const BrushPixels* brush);
  // Pixels the line walk between two pixels visits.
  static int LineSteps(glm::ivec2 from, glm::ivec2 to);

  // Fills every pixel with `color` (the histories stay).
  void Fill(Color32 color);
  // Copies `source`'s pixels when the sizes match (the histories stay).
  bool CopyPixels(const std::vector<Color32>& source);

  // A snapshot of the pixels onto the undo history (oldest dropped beyond `maxSteps`, at least
  // 1); empties the redo history.
  HistoryResult SaveUndoState(int maxSteps);
  HistoryResult Undo();
  HistoryResult Redo();
  void ClearHistories();
  size_t UndoCount() const { return undo_.size(); }
  size_t RedoCount() const { return redo_.size(); }

 private:
  HistoryResult Step(std::vector<std::vector<Color32>>& from,
                     std::vector<std::vector<Color32>>& to);
  void StampDisc(int cx, int cy, Color32 color, int size);
  void StampBrush(int cx, int cy, Color32 color, int size, const BrushPixels& brush);
  // The square a brush stamp of `n` pixels lays down in `color`: per pixel the tinted colour
  // and its weight (0: skipped). Built once per size, colour and brush, reused by every stamp.
  struct Kernel {
    int n = -1;
    Color32 color;
    uint64_t brush = 0;
    std::vector<Color32> tint;
    std::vector<float> weight;
  };
  const Kernel& KernelFor(int n, Color32 color, const BrushPixels& brush);

  int width_ = 0;
  int height_ = 0;
  std::vector<Color32> pixels_;
  std::vector<std::vector<Color32>> undo_;
  std::vector<std::vector<Color32>> redo_;
  // A buffer of a dropped snapshot, reused by the next one.
  std::vector<Color32> spare_;
  std::vector<Kernel> kernels_;
};

// Blend of src over dst with weight a: each colour channel is the integer part of
// src * a + dst * (1 - a) in single precision, kept to 8 bits; alpha 255.
inline Color32 AlphaBlend(Color32 src, Color32 dst, float a) {
  float keep = 1.0f - a;
  auto channel = [](float v) -> uint8_t {
    int i = static_cast<int>(v);
    return static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
  };
  return {channel(static_cast<float>(src.r) * a + static_cast<float>(dst.r) * keep),
          channel(static_cast<float>(src.g) * a + static_cast<float>(dst.g) * keep),
          channel(static_cast<float>(src.b) * a + static_cast<float>(dst.b) * keep), 255};
}

// The 8-bit colour of four channel floats as they travel in the stroke messages: each clamped to
// 0..1 and rounded (halves to even) from value x 255. NaN reads as 0.
Color32 ColorFromFloats(float r, float g, float b, float a);
glm::vec4 ColorToFloats(Color32 c);

}  // namespace game::DrawIt

/*
 * Builds the round soft brush in memory and turns RGBA8 textures into bottom-up pixel arrays with
 * a fingerprint.
 */
#include "games/draw_it/brush_texture.h"

#include <algorithm>

#include "engine/render/texture.h"

namespace game::DrawIt {

std::shared_ptr<engine::Texture> MakeSoftBrushTexture() {
  constexpr int kSide = 32;
  // Distances in half pixels from the centre (15.5, 15.5): full alpha inside 70 % of the
  // radius, then a linear fall to nothing at the rim.
  constexpr int kRim = kSide * kSide;     // (2 * 16)^2
  constexpr int kCore = kRim * 49 / 100;  // (0.7 * 32)^2
  auto texture = std::make_shared<engine::Texture>(kSide, kSide);
  texture->name = "DrawItBrush";
  auto& data = texture->Data();
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Doubling keeps the half-pixel centre in whole numbers: columns 15 and 16 give -1 and 1,
      // column 0 gives -31.
      int dx = 2 * x - (kSide - 1), dy = 2 * y - (kSide - 1);
      int d2 = dx * dx + dy * dy;
      // The fade is linear in the squared distance, between 501 and 1024. At x = 31, y = 15, d2 is
      // 961 + 1 = 962, so alpha is 255 * 62 / 523 = 30.
      int alpha = d2 <= kCore ? 255 : d2 >= kRim ? 0 : 255 * (kRim - d2) / (kRim - kCore);
      size_t i = static_cast<size_t>((y * kSide + x) * 4);
      data[i] = data[i + 1] = data[i + 2] = 255;
      data[i + 3] = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    }
  }
  texture->MarkDirty();
  return texture;
}

BrushPixels ReadBrush(const engine::Texture& texture) {
  BrushPixels brush;
  if (texture.Format() != engine::TextureFormat::RGBA8 || texture.IsRenderTarget()) return brush;
  const auto& data = texture.Data();
  int w = texture.Width(), h = texture.Height();
  if (w <= 0 || h <= 0 || data.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
    return brush;
  brush.width = w;
  brush.height = h;
  brush.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Source rows are read from the end: with h = 32, y = 0 takes row 31.
    const uint8_t* src = &data[static_cast<size_t>((h - 1 - y) * w) * 4];
    for (int x = 0; x < w; ++x)
      brush.pixels[static_cast<size_t>(y * w + x)] = {src[x * 4], src[x * 4 + 1], src[x * 4 + 2],
                                                      src[x * 4 + 3]};
  }
  // Taken last, once the size and pixels are filled in; the early returns leave a default brush.
  brush.fingerprint = brush.Fingerprint();
  return brush;
}

}  // namespace game::DrawIt

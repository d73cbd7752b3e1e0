#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/texture.h"
#include "engine/ui/text_layout.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Glyphs from a TrueType font through SDL2_ttf, rasterised on demand at the
// pixel size they are drawn at into an alpha atlas. Needs no window.
class TtfFont : public ui::FontProvider {
 public:
  // DejaVu Sans and DejaVu Sans Bold from the system's fonts (or the given
  // files); none, with a warning, when the regular face cannot be opened.
  static std::shared_ptr<TtfFont> Open(const std::string& regularFile = {},
                                       const std::string& boldFile = {});
  // The system's DejaVu file, or empty.
  static std::string FindSystemFont(bool bold);

  TtfFont(const TtfFont&) = delete;
  TtfFont& operator=(const TtfFont&) = delete;
  ~TtfFont() override;

  ui::LineMetrics Line(float size, float scale, bool bold) override;
  ui::GlyphMetrics Glyph(char32_t c, float size, float scale, bool bold) override;
  std::shared_ptr<Texture> Atlas() const override { return atlas_; }
  uint64_t Generation() const override { return generation_; }

  size_t CachedGlyphs() const { return glyphs_.size(); }

 private:
  TtfFont() = default;
  struct PixelGlyph {
    float advance = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels from the pen on the baseline
    glm::vec4 uv{0};
    bool hasBitmap = false;
  };
  struct PixelLine {
    float ascent = 0, descent = 0, lineHeight = 0;
  };
  static int PixelSize(float size, float scale);
  TTF_Font* FontFor(bool bold, int px);
  const PixelGlyph& Rasterise(char32_t c, int px, bool bold);
  bool Pack(int w, int h, int& x, int& y);
  void ResetAtlas(int side);

  TTF_Font* regular_ = nullptr;
  TTF_Font* bold_ = nullptr;
  bool fakeBold_ = false;
  int regularSize_ = 0;
  int boldSize_ = 0;
  std::unordered_map<uint64_t, PixelGlyph> glyphs_;
  std::unordered_map<uint32_t, PixelLine> lines_;
  std::shared_ptr<Texture> atlas_;
  uint64_t generation_ = 1;
  int packX_ = 1, packY_ = 1, rowHeight_ = 0;
};

}  // namespace engine

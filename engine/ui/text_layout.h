#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/texture.h"
#include "engine/ui/rect.h"

namespace engine::ui {

// One glyph, in text units (the font size is in the same units), y up.
struct GlyphMetrics {
  float advance = 0;
  // Bitmap box relative to the pen on the baseline.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  glm::vec4 uv{0};  // u0, v0, u1, v1 in the atlas (v up)
  bool hasBitmap = false;
};

struct LineMetrics {
  float ascent = 0;   // above the baseline
  float descent = 0;  // below the baseline, positive
  float lineHeight = 0;
};

// Where glyph shapes and sizes come from. `scale` is the number of screen
// pixels per text unit where the text is drawn, so a rasterising font can
// pick a sharp pixel size; metrics come back in text units.
class FontProvider {
 public:
  virtual ~FontProvider() = default;
  virtual LineMetrics Line(float size, float scale, bool bold) = 0;
  virtual GlyphMetrics Glyph(char32_t c, float size, float scale, bool bold) = 0;
  // Alpha atlas of rasterised glyphs; none for a measuring-only font.
  virtual std::shared_ptr<Texture> Atlas() const { return nullptr; }
  // Changes when atlas coordinates of earlier glyphs become invalid.
  virtual uint64_t Generation() const { return 0; }
};

// Measuring font with no shapes: every character advances half the size,
// lines are 1.2 sizes apart (ascent 0.9, descent 0.3). Deterministic, so
// layout is the same on every machine and without a window.
class FixedAdvanceFont : public FontProvider {
 public:
  LineMetrics Line(float size, float scale, bool bold) override;
  GlyphMetrics Glyph(char32_t c, float size, float scale, bool bold) override;
};

// A character after rich-text parsing.
struct StyledChar {
  char32_t c = 0;
  glm::vec4 color{1};
  float size = 0;
  bool bold = false;
  bool colored = false;  // a colour tag set the colour
};

// Parses the rich-text tags <b>, <i>, <color=...>, <size=...> and <br> when
// `rich` is set; otherwise every character stands as written. Malformed or
// unknown tags stay as text. Ill-formed UTF-8 shows as U+FFFD.
std::vector<StyledChar> ParseRichText(std::string_view text, bool rich, float size, bool bold,
                                      const glm::vec4& color);
// Named colours (black, white, red, ...) and #RGB, #RRGGBB, #RRGGBBAA.
bool ParseHtmlColor(std::string_view value, glm::vec4& out);

struct TextSettings {
  float fontSize = 36;
  bool bold = false;
  glm::vec4 color{1};
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool richText = false;
  float lineSpacing = 1;
};

struct LaidGlyph {
  int index = 0;  // character index in the parsed text
  char32_t c = 0;
  Rect box;   // bitmap quad
  Rect cell;  // advance cell: pen to pen + advance, descent to ascent
  glm::vec4 uv{0};
  glm::vec4 color{1};
  bool colored = false;  // a colour tag chose the colour
  bool hasBitmap = false;
  int line = 0;
};

struct TextLine {
  int firstChar = 0;  // parsed character range [firstChar, endChar)
  int endChar = 0;
  float width = 0;  // without trailing spaces
  float top = 0;
  float height = 0;
  float baseline = 0;
  float left = 0;
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;  // every placed character, spaces included
  std::vector<TextLine> lines;
  float width = 0;   // widest line
  float height = 0;  // all lines
  float fontSize = 0;
  int characterCount = 0;  // parsed characters, line breaks included
};

// Lays text out in `rect` (local units): wraps at spaces (a word longer than a
// line breaks between characters), honours line breaks and aligns lines and
// the block. Text may overflow the rect.
TextLayout LayoutText(std::string_view text, const TextSettings& settings, const Rect& rect,
                      FontProvider& font, float scale);

}  // namespace engine::ui

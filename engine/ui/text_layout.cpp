/*
 * Turns a string into positioned glyphs in three stages. ParseRichText resolves tags into a flat
 * list of styled characters, LayoutText breaks that list into lines by glyph advance, and it then
 * stacks the lines and aligns them in the rectangle. Indices in lines and glyphs refer to the
 * parsed list, not to bytes of the input. The y axis points up, so lines run towards smaller y.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/text.h"

namespace engine::ui {

LineMetrics FixedAdvanceFont::Line(float size, float /*scale*/, bool /*bold*/) {
  return {size * 0.9f, size * 0.3f, size * 1.2f};
}

// Metrics depend only on size, which makes layouts predictable: at size 20 each character advances
// 10 and its box spans 1..9 across and 0..14 up. Spaces and tabs advance but have no bitmap.
GlyphMetrics FixedAdvanceFont::Glyph(char32_t c, float size, float /*scale*/, bool /*bold*/) {
  GlyphMetrics g;
  g.advance = size * 0.5f;
  g.x0 = size * 0.05f;
  g.x1 = size * 0.45f;
  g.y0 = 0;
  g.y1 = size * 0.7f;
  g.hasBitmap = c != U' ' && c != U'\t';
  return g;
}

namespace {

struct NamedColor {
  const char* name;
  uint32_t rgb;
};
// Names must be lower case, because the input is lowered before the comparison.
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes one matching pair; a lone or mismatched quote stays and makes the later parse fail.
std::string_view StripQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

bool ParseFloat(std::string_view v, float& out) {
  if (v.empty()) return false;
  const char* b = v.data();
  const char* e = v.data() + v.size();
  auto [p, ec] = std::from_chars(b, e, out);
  // The whole string must be consumed, so "12px" fails, and the finite check turns away "inf" and
  // "nan".
  return ec == std::errc() && p == e && std::isfinite(out);
}

}  // namespace

// Accepts # with 3, 4, 6 or 8 hex digits, or a known name in any case. `out` is written only on
// success.
bool ParseHtmlColor(std::string_view value, glm::vec4& out) {
  value = StripQuotes(value);
  if (value.empty()) return false;
  if (value[0] == '#') {
    std::string_view h = value.substr(1);
    if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8) return false;
    int d[8];
    for (size_t i = 0; i < h.size(); ++i)
      if ((d[i] = HexDigit(h[i])) < 0) return false;
    float c[4] = {1, 1, 1, 1};
    if (h.size() <= 4) {
      // Multiplying by 17 repeats the digit: 8 becomes 136, the same as hex 88. A fourth digit is
      // alpha, which otherwise stays 1.
      for (size_t i = 0; i < h.size(); ++i) c[i] = static_cast<float>(d[i] * 17) / 255.0f;
    } else {
      for (size_t i = 0; i < h.size() / 2; ++i)
        c[i] = static_cast<float>(d[i * 2] * 16 + d[i * 2 + 1]) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  std::string lower(value);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const NamedColor& n : kNamedColors) {
    if (lower == n.name) {
      out = {static_cast<float>((n.rgb >> 16) & 0xff) / 255.0f,
             static_cast<float>((n.rgb >> 8) & 0xff) / 255.0f,
             static_cast<float>(n.rgb & 0xff) / 255.0f, 1.0f};
      return true;
    }
  }
  return false;
}

// Yields one entry per decoded character, with its style resolved. Tags that are accepted vanish
// from the output; an unknown or malformed one is kept as plain text.
std::vector<StyledChar> ParseRichText(std::string_view text, bool rich, float size, bool bold,
                                      const glm::vec4& color) {
  std::vector<StyledChar> out;
  out.reserve(text.size());
  std::vector<glm::vec4> colors;
  std::vector<float> sizes;
  int boldDepth = 0;
  // The innermost open tag wins, and the caller's defaults apply when a stack is empty.
  auto current = [&](char32_t c) {
    StyledChar s;
    s.c = c;
    s.colored = !colors.empty();
    s.color = colors.empty() ? color : colors.back();
    s.size = sizes.empty() ? size : sizes.back();
    s.bold = bold || boldDepth > 0;
    return s;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    if (rich && text[pos] == '<') {
      size_t close = text.find('>', pos + 1);
      // The length limit keeps a stray '<' from taking distant text as a tag.
      if (close != std::string_view::npos && close - pos <= 64) {
        std::string_view tag = text.substr(pos + 1, close - pos - 1);
        std::string_view name = tag;
        std::string_view value;
        if (size_t eq = tag.find('='); eq != std::string_view::npos) {
          name = tag.substr(0, eq);
          value = tag.substr(eq + 1);
        }
        bool ok = true;
        if (tag == "b") {
          ++boldDepth;
        } else if (tag == "/b") {
          // A closing tag without an opening one is swallowed and can't push the depth below zero.
          boldDepth = std::max(0, boldDepth - 1);
        } else if (tag == "i" || tag == "/i" || tag == "u" || tag == "/u" || tag == "s" ||
                   tag == "/s") {
          // Accepted; drawn plain.
        } else if (tag == "br" || tag == "br/" || tag == "br /") {
          out.push_back(current(U'\n'));
        } else if (name == "color" && !value.empty()) {
          glm::vec4 c;
          if ((ok = ParseHtmlColor(value, c))) colors.push_back(c);
        } else if (tag == "/color") {
          if (!colors.empty()) colors.pop_back();
        } else if (name == "size" && !value.empty()) {
          std::string_view v = StripQuotes(value);
          float f = 0;
          bool percent = !v.empty() && v.back() == '%';
          if (percent) v.remove_suffix(1);
          if ((ok = ParseFloat(v, f) && f >= 0 && f <= 1000)) {
            // Percentages are relative to the enclosing size: 50% inside size 40 gives 20, and
            // another 50% inside that gives 10.
            float base = sizes.empty() ? size : sizes.back();
            sizes.push_back(percent ? base * f / 100.0f : f);
          }
        } else if (tag == "/size") {
          if (!sizes.empty()) sizes.pop_back();
        } else {
          // Falls through to the decoder, which emits the '<' as an ordinary character.
          ok = false;
        }
        if (ok) {
          pos = close + 1;
          continue;
        }
      }
    }
    char32_t c;
    text::DecodeNext(text, pos, c);
    // Dropped so that a CR LF pair makes a single line break.
    if (c == U'\r') continue;
    out.push_back(current(c));
  }
  return out;
}

TextLayout LayoutText(std::string_view str, const TextSettings& s, const Rect& rect,
                      FontProvider& font, float scale) {
  TextLayout out;
  out.fontSize = s.fontSize;
  std::vector<StyledChar> chars = ParseRichText(str, s.richText, s.fontSize, s.bold, s.color);
  const int n = static_cast<int>(chars.size());
  out.characterCount = n;
  std::vector<GlyphMetrics> metrics(chars.size());
  for (int i = 0; i < n; ++i)
    if (chars[i].c != U'\n')
      metrics[i] = font.Glyph(chars[i].c, chars[i].size, scale, chars[i].bold);

  // Break into lines.
  const float maxWidth = rect.width;
  // A rectangle without width means unlimited width, which preferred-size queries depend on.
  const bool wrap = s.wrap && maxWidth > 0;
  auto emit = [&](int begin, int end) {
    TextLine line;
    line.firstChar = begin;
    line.endChar = end;
    // Trailing spaces stay in the line's range but not in its width, so they don't shift centred
    // or right-aligned text.
    int last = end;
    while (last > begin && chars[last - 1].c == U' ') --last;
    for (int i = begin; i < last; ++i) line.width += metrics[i].advance;
    out.lines.push_back(line);
  };
  int start = 0;
  int i = 0;
  float pen = 0;
  int lastSpace = -1;
  while (i < n) {
    char32_t c = chars[i].c;
    if (c == U'\n') {
      emit(start, i);
      start = i + 1;
      i = start;
      pen = 0;
      lastSpace = -1;
      continue;
    }
    float adv = metrics[i].advance;
    // Spaces may hang over the edge. Requiring i > start leaves at least one character on each
    // line, so the loop advances even in a rectangle narrower than a glyph.
    if (wrap && c != U' ' && i > start && pen + adv > maxWidth + 1e-3f) {
      // Break at the last space, which belongs to neither line. With advances of 10 and a width of
      // 50, "abc def" overflows at 'e'; the line ends before the space and 'd' is measured again
      // on the next one.
      if (lastSpace >= start) {
        emit(start, lastSpace);
        start = lastSpace + 1;
      } else {
        // No space to break at, so the word is split before the character that overflows.
        emit(start, i);
        start = i;
      }
      while (start < n && chars[start].c == U' ') ++start;
      i = start;
      pen = 0;
      lastSpace = -1;
      continue;
    }
    if (c == U' ') lastSpace = i;
    pen += adv;
    ++i;
  }
  // Runs even when nothing is left, so empty text has one line and a final line break adds an
  // empty one.
  emit(start, n);

  // Heights and baselines, from the top of the block.
  float y = 0;
  for (TextLine& line : out.lines) {
    float size = 0;
    bool bold = s.bold;
    for (int k = line.firstChar; k < line.endChar; ++k) {
      if (chars[k].size > size) size = chars[k].size;
      bold = bold || chars[k].bold;
    }
    // An empty line takes the size of its own line break, or the default size at the end of the
    // text, so that it still has height.
    if (size <= 0) size = line.firstChar < n ? chars[line.firstChar].size : s.fontSize;
    if (size <= 0) size = s.fontSize;
    LineMetrics lm = font.Line(size, scale, bold);
    line.top = y;
    line.height = lm.lineHeight * s.lineSpacing;
    // Placed by the line's largest character, so mixed sizes share one baseline.
    line.baseline = y - lm.ascent;
    y -= line.height;
    out.width = std::max(out.width, line.width);
  }
  out.height = -y;

  float blockTop;
  float va = AlignmentOnAxis(s.alignment, 1);
  if (va == 0)
    blockTop = rect.YMax();
  else if (va == 0.5f)
    blockTop = rect.Center().y + out.height * 0.5f;
  else
    blockTop = rect.y + out.height;
  float ha = AlignmentOnAxis(s.alignment, 0);

  for (size_t li = 0; li < out.lines.size(); ++li) {
    TextLine& line = out.lines[li];
    line.top += blockTop;
    line.baseline += blockTop;
    // The alignment factor shares out the free space: a line of 60 in a width of 100 at 0.5 starts
    // 20 in. A line that is too wide gets a negative share and spills over.
    line.left = rect.x + (rect.width - line.width) * ha;
    float penX = line.left;
    for (int k = line.firstChar; k < line.endChar; ++k) {
      const GlyphMetrics& g = metrics[k];
      LineMetrics cm = font.Line(chars[k].size, scale, chars[k].bold);
      LaidGlyph lg;
      lg.index = k;
      lg.c = chars[k].c;
      // The box is the drawn quad, while the cell below covers the full advance and the
      // character's own ascent and descent, so spaces have an area too.
      lg.box =
          Rect::MinMax({penX + g.x0, line.baseline + g.y0}, {penX + g.x1, line.baseline + g.y1});
      lg.cell = Rect::MinMax({penX, line.baseline - cm.descent},
                             {penX + g.advance, line.baseline + cm.ascent});
      lg.uv = g.uv;
      lg.color = chars[k].color;
      lg.colored = chars[k].colored;
      lg.hasBitmap = g.hasBitmap;
      lg.line = static_cast<int>(li);
      out.glyphs.push_back(lg);
      penX += g.advance;
    }
  }
  return out;
}

}  // namespace engine::ui

/*
 * Turns characters into atlas bitmaps and metrics on demand. Glyph and Line round the wanted size
 * to whole pixels, look that size up in a cache, and scale the pixel values back to the caller's
 * units. On a miss, Rasterise renders through SDL_ttf, trims the bitmap and packs it into the
 * atlas. When the atlas fills up it is replaced and the generation rises, so texture coordinates
 * obtained earlier must be fetched again.
 */
#include "engine/render/ttf_font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/log.h"

namespace engine {

namespace {

constexpr int kStartAtlas = 1024;
constexpr int kMaxAtlas = 4096;

// Bit 0 is the weight, the pixel size sits above it and the code point starts at bit 20. PixelSize
// caps sizes at 256, so the fields cannot overlap.
uint64_t GlyphKey(char32_t c, int px, bool bold) {
  return (static_cast<uint64_t>(c) << 20) | (static_cast<uint64_t>(px) << 1) | (bold ? 1 : 0);
}

}  // namespace

std::string TtfFont::FindSystemFont(bool bold) {
  const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  std::vector<std::filesystem::path> dirs;
  // The directory from the environment is searched first, so it overrides the system's own copies.
  if (const char* env = std::getenv("PARTY_FONT_DIR"); env && *env) dirs.emplace_back(env);
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  dirs.emplace_back("/usr/share/fonts/dejavu");
  dirs.emplace_back("/usr/share/fonts/TTF");
  for (const auto& d : dirs) {
    std::error_code ec;
    std::filesystem::path p = d / name;
    // The error_code overload makes an unreadable directory count as not found instead of
    // throwing.
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

std::shared_ptr<TtfFont> TtfFont::Open(const std::string& regularFile,
                                       const std::string& boldFile) {
  std::string regular = regularFile.empty() ? FindSystemFont(false) : regularFile;
  if (regular.empty()) {
    LogWarning("Font: DejaVu Sans not found; text is measured but not drawn");
    return nullptr;
  }
  if (TTF_Init() != 0) {
    LogWarning(std::string("Font: SDL_ttf failed to start: ") + TTF_GetError());
    return nullptr;
  }
  // Created only after TTF_Init has succeeded, because the destructor calls TTF_Quit and the two
  // must pair up.
  std::shared_ptr<TtfFont> f(new TtfFont());
  f->regular_ = TTF_OpenFont(regular.c_str(), 32);
  if (!f->regular_) {
    LogWarning("Font: cannot open " + regular + ": " + TTF_GetError());
    f.reset();  // the destructor balances TTF_Init
    return nullptr;
  }
  f->regularSize_ = 32;
  std::string bold = boldFile.empty() ? FindSystemFont(true) : boldFile;
  if (!bold.empty()) f->bold_ = TTF_OpenFont(bold.c_str(), 32);
  if (!f->bold_) {
    // A missing bold face is not an error: FontFor then asks SDL_ttf to embolden the regular one.
    f->fakeBold_ = true;
  } else {
    f->boldSize_ = 32;
  }
  f->ResetAtlas(kStartAtlas);
  return f;
}

// Fonts must be closed before TTF_Quit shuts the library down.
TtfFont::~TtfFont() {
  if (regular_) TTF_CloseFont(regular_);
  if (bold_) TTF_CloseFont(bold_);
  TTF_Quit();
}

// Sizes are limited to 4..256 pixels, and a size that is not finite falls back to 16. Size 18 at
// scale 1.5 gives 27.
int TtfFont::PixelSize(float size, float scale) {
  float px = size * scale;
  if (!std::isfinite(px)) px = 16;
  return std::clamp(static_cast<int>(std::lround(px)), 4, 256);
}

// A face holds one size at a time, so the last size set is remembered to avoid needless changes.
// The style is set on every call because the regular face serves both weights when bold is faked.
TTF_Font* TtfFont::FontFor(bool bold, int px) {
  bool useBold = bold && bold_;
  TTF_Font* f = useBold ? bold_ : regular_;
  int& current = useBold ? boldSize_ : regularSize_;
  if (current != px) {
    TTF_SetFontSize(f, px);
    current = px;
  }
  TTF_SetFontStyle(f, bold && fakeBold_ ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  return f;
}

// Cached glyphs hold coordinates into the old atlas, so they are dropped with it. Line metrics do
// not depend on the atlas and stay. The old texture lives on for whoever still shares it.
void TtfFont::ResetAtlas(int side) {
  atlas_ = std::make_shared<Texture>(side, side, TextureFormat::R8);
  atlas_->name = "glyph atlas";
  atlas_->filter = FilterMode::Bilinear;
  glyphs_.clear();
  packX_ = packY_ = 1;
  rowHeight_ = 0;
  ++generation_;
}

// Fills rows from left to right, with one empty pixel around glyphs so that bilinear filtering
// does not pick up a neighbour. A 10-pixel glyph placed at x = 1 moves the next one to x = 12. A
// new row starts below the tallest glyph of the last.
bool TtfFont::Pack(int w, int h, int& x, int& y) {
  int side = atlas_->Width();
  if (w + 2 > side || h + 2 > side) return false;
  if (packX_ + w + 1 > side) {
    packX_ = 1;
    packY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  if (packY_ + h + 1 > side) return false;
  x = packX_;
  y = packY_;
  packX_ += w + 1;
  rowHeight_ = std::max(rowHeight_, h);
  return true;
}

// The returned reference points into glyphs_ and holds until an atlas reset clears the map, so
// callers copy what they need before asking for another glyph.
const TtfFont::PixelGlyph& TtfFont::Rasterise(char32_t c, int px, bool bold) {
  uint64_t key = GlyphKey(c, px, bold);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;

  TTF_Font* font = FontFor(bold, px);
  char32_t shown = c;
  // The replacement character is cached under the code point that was asked for, so the lookup is
  // not repeated.
  if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) shown = U'\uFFFD';
  PixelGlyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, static_cast<Uint32>(shown), &minx, &maxx, &miny, &maxy, &advance) ==
      0)
    g.advance = static_cast<float>(advance);
  bool blank = c == U' ' || c == U'\t' || c == U'\u00A0';
  if (!blank) {
    SDL_Surface* s =
        TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(shown), SDL_Color{255, 255, 255, 255});
    SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (s) SDL_FreeSurface(s);
    if (rgba) {
      SDL_LockSurface(rgba);
      auto alpha = [&](int x, int y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
      };
      // The box starts inverted, so a bitmap with no visible pixel fails the test below and the
      // glyph keeps only its advance.
      int l = rgba->w, r = -1, t = rgba->h, b = -1;
      for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
          if (alpha(x, y)) {
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
          }
      if (r >= l && b >= t) {
        int w = r - l + 1, h = b - t + 1;
        int ax = 0, ay = 0;
        if (!Pack(w, h, ax, ay)) {
          // Full: start again, larger when there is room to grow.
          ResetAtlas(std::min(atlas_->Width() * 2, kMaxAtlas));
          Pack(w, h, ax, ay);
        }
        auto& data = atlas_->Data();
        int side = atlas_->Width();
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            data[static_cast<size_t>(ay + y) * static_cast<size_t>(side) +
                 static_cast<size_t>(ax + x)] = alpha(l + x, t + y);
        atlas_->MarkDirty();
        int ascent = TTF_FontAscent(font);
        // A glyph that reaches left of the pen has a negative minx, and its bitmap starts there:
        // with minx = -2, column 0 lies at x = -2. Vertically the baseline is ascent rows down, so
        // ascent 30, top row 8 and height 22 give y1 = 22 and y0 = 0.
        int xstart = std::max(0, -minx);
        g.x0 = static_cast<float>(l - xstart);
        g.x1 = static_cast<float>(l - xstart + w);
        g.y1 = static_cast<float>(ascent - t);
        g.y0 = static_cast<float>(ascent - t - h);
        float fs = static_cast<float>(side);
        // Atlas rows run top to bottom; texture coordinates have v up.
        g.uv = {static_cast<float>(ax) / fs, 1.0f - static_cast<float>(ay + h) / fs,
                static_cast<float>(ax + w) / fs, 1.0f - static_cast<float>(ay) / fs};
        g.hasBitmap = true;
      }
      SDL_UnlockSurface(rgba);
      SDL_FreeSurface(rgba);
    }
  }
  // Inserted after any reset above, so the new entry is not cleared with the old ones.
  return glyphs_.emplace(key, g).first->second;
}

ui::GlyphMetrics TtfFont::Glyph(char32_t c, float size, float scale, bool bold) {
  int px = PixelSize(size, scale);
  const PixelGlyph& p = Rasterise(c, px, bold);
  // Dividing by the rounded pixel size returns to layout units: size 18 drawn at 27 pixels turns
  // an advance of 15 into 10.
  float k = size / static_cast<float>(px);
  ui::GlyphMetrics g;
  g.advance = p.advance * k;
  g.x0 = p.x0 * k;
  g.x1 = p.x1 * k;
  g.y0 = p.y0 * k;
  g.y1 = p.y1 * k;
  g.uv = p.uv;
  g.hasBitmap = p.hasBitmap;
  return g;
}

ui::LineMetrics TtfFont::Line(float size, float scale, bool bold) {
  int px = PixelSize(size, scale);
  uint32_t key = static_cast<uint32_t>(px) * 2 + (bold ? 1 : 0);
  auto it = lines_.find(key);
  if (it == lines_.end()) {
    TTF_Font* font = FontFor(bold, px);
    PixelLine l;
    l.ascent = static_cast<float>(TTF_FontAscent(font));
    // SDL_ttf reports descent as a negative number; it is stored as a positive distance.
    l.descent = static_cast<float>(-TTF_FontDescent(font));
    l.lineHeight = static_cast<float>(TTF_FontLineSkip(font));
    it = lines_.emplace(key, l).first;
  }
  float k = size / static_cast<float>(px);
  return {it->second.ascent * k, it->second.descent * k, it->second.lineHeight * k};
}

}  // namespace engine

/*
 * Draws a label from a cached text layout. LayoutFor gathers every input that affects the layout
 * into a key and rebuilds only when the key differs. Drawing and character queries use the main
 * cache slot, while some preferred-size queries use a second one so that they don't evict the
 * layout being drawn.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {
// Colour is left out on purpose: BuildMesh applies the current label colour, so a fade needs no
// new layout.
bool SameSettings(const TextSettings& a, const TextSettings& b) {
  return a.fontSize == b.fontSize && a.bold == b.bold && a.alignment == b.alignment &&
         a.wrap == b.wrap && a.richText == b.richText && a.lineSpacing == b.lineSpacing;
}
}  // namespace

bool Text::Key::operator==(const Key& o) const {
  return text == o.text && SameSettings(settings, o.settings) && rect == o.rect &&
         scale == o.scale && font == o.font && generation == o.generation &&
         autoSize == o.autoSize && minSize == o.minSize && maxSize == o.maxSize;
}

float Text::Scale() const {
  RectTransform* rt = GetRectTransform();
  Canvas* c = rt ? rt->RootCanvas() : nullptr;
  return c ? c->ScaleFactor() : 1.0f;
}

// The returned reference points into a cache slot, and its contents change when that slot is next
// rebuilt. `allowAuto` picks the slot as well as permitting auto-sizing.
const TextLayout& Text::LayoutFor(const Rect& rect, bool allowAuto, bool wrapLines) const {
  FontProvider& font = UiSystem::Of(GetApp()).Font();
  Key key;
  key.text = text;
  // A NaN size would make the key unequal to itself and force a rebuild on each call.
  key.settings.fontSize = std::clamp(std::isfinite(fontSize) ? fontSize : 0.0f, 0.0f, 1000.0f);
  key.settings.bold = bold;
  key.settings.alignment = alignment;
  key.settings.wrap = wrapLines;
  key.settings.richText = richText;
  key.settings.lineSpacing = lineSpacing;
  key.rect = rect;
  key.scale = Scale();
  key.font = &font;
  // Cached glyphs hold texture coordinates, so they must be laid out again when the font's
  // generation changes.
  key.generation = font.Generation();
  key.autoSize = autoSize && allowAuto;
  key.minSize = minSize;
  key.maxSize = maxSize;

  const bool main = allowAuto;
  Key& cachedKey = main ? key_ : prefKey_;
  TextLayout& cached = main ? layout_ : prefLayout_;
  bool& has = main ? hasLayout_ : hasPref_;
  if (has && cachedKey == key) return cached;

  TextSettings s = key.settings;
  s.color = color;
  if (key.autoSize) {
    int lo = static_cast<int>(std::ceil(std::max(1.0f, std::min(minSize, maxSize))));
    int hi = static_cast<int>(std::floor(std::max(minSize, maxSize)));
    int best = lo;
    // Binary search over whole sizes. With bounds 10..72 it tries 41 first, then 57 if that fits
    // or 25 if not. When nothing fits, the smallest size stays.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      s.fontSize = static_cast<float>(mid);
      TextLayout l = LayoutText(text, s, rect, font, key.scale);
      bool fits = l.height <= rect.height + 1e-3f && (l.width <= rect.width + 1e-3f);
      if (fits) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    s.fontSize = static_cast<float>(best);
  }
  // Laid out once more, as the last size tried may not be the best one.
  cached = LayoutText(text, s, rect, font, key.scale);
  cachedKey = std::move(key);
  has = true;
  return cached;
}

const TextLayout& Text::Layout() const {
  RectTransform* rt = GetRectTransform();
  return LayoutFor(rt ? rt->GetRect() : Rect{}, true, wrap);
}

float Text::ResolvedFontSize() const {
  return Layout().fontSize;
}

// Without wrapping, the width is that of the longest line at the set font size.
float Text::PreferredWidth() const {
  return LayoutFor(Rect{}, false, false).width;
}

float Text::PreferredHeight() const {
  RectTransform* rt = GetRectTransform();
  Rect r = rt ? rt->GetRect() : Rect{};
  // Without auto-sizing this is the same request as Layout(), so both share one cached result.
  // With it, the height is measured at fontSize in the second slot.
  if (!autoSize) return LayoutFor(r, true, wrap).height;
  return LayoutFor(r, false, wrap).height;
}

float Text::PreferredSize(int axis) const {
  return axis == 0 ? PreferredWidth() : PreferredHeight();
}

std::optional<Rect> Text::CharacterBox(int index) const {
  for (const LaidGlyph& g : Layout().glyphs)
    if (g.index == index) return g.hasBitmap ? g.box : g.cell;
  return std::nullopt;
}

void Text::BuildMesh(UiMesh& mesh, const Rect& rect) const {
  const TextLayout& layout = LayoutFor(rect, true, wrap);
  auto atlas = UiSystem::Of(GetApp()).Font().Atlas();
  if (!atlas) return;
  mesh.texture = atlas;
  mesh.textAtlas = true;
  for (const LaidGlyph& g : layout.glyphs) {
    if (!g.hasBitmap) continue;
    // The index counts spaces and line breaks too, so a typewriter pauses on them.
    if (maxVisibleCharacters >= 0 && g.index >= maxVisibleCharacters) continue;
    // A colour tag keeps its own rgb, but its alpha is multiplied by the label's so that tagged
    // text fades along.
    glm::vec4 c = g.colored ? glm::vec4(glm::vec3(g.color), g.color.a * color.a) : color;
    mesh.AddQuad(g.box, g.uv, c);
  }
}

}  // namespace engine::ui

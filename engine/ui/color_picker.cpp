/*
 * Converts colours between RGB and HSV and runs a picker built on that. The picker's state is hsv_
 * and alpha_. A press or drag on an area becomes a 0..1 point in Report, goes through onPick to
 * one of the Pick methods, changes hsv_, and then Refresh brings the texture, swatch and marks
 * into line before onColorChanged is raised. Keeping HSV rather than RGB preserves the hue while
 * the colour is grey or black.
 */
#include "engine/ui/color_picker.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {

constexpr int kSquareTexels = 32;
constexpr int kHueTexels = 64;

// Writes one opaque texel of four bytes. The caller keeps x and y inside the texture, as nothing
// here checks them.
void Fill(Texture& t, int x, int y, const glm::vec3& rgb) {
  uint8_t* p = &t.Data()[(static_cast<size_t>(y) * t.Width() + x) * 4];
  for (int c = 0; c < 3; ++c)
    p[c] = static_cast<uint8_t>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f));
  p[3] = 255;
}

}  // namespace

glm::vec3 RgbToHsv(const glm::vec3& rgb) {
  const float mx = std::max({rgb.r, rgb.g, rgb.b});
  const float mn = std::min({rgb.r, rgb.g, rgb.b});
  const float d = mx - mn;
  float h = 0;
  if (d > 0) {
    // Hue is counted in sixths of the circle, starting at the largest channel. Adding 6 before
    // fmod keeps reds that lean to blue positive: (1, 0, 0.5) gives -0.5, then 5.5, and a hue of
    // about 0.917.
    if (mx == rgb.r)
      h = std::fmod((rgb.g - rgb.b) / d + 6.0f, 6.0f);
    else if (mx == rgb.g)
      h = (rgb.b - rgb.r) / d + 2.0f;
    else
      h = (rgb.r - rgb.g) / d + 4.0f;
    h /= 6.0f;
  }
  // Black has mx 0, so its saturation is set to 0 instead of dividing by zero.
  return {h, mx > 0 ? d / mx : 0.0f, mx};
}

glm::vec3 HsvToRgb(const glm::vec3& hsv) {
  // Subtracting the floor wraps the hue, so 1 gives the same red as 0, and -0.25 the same colour
  // as 0.75.
  const float h = (hsv.x - std::floor(hsv.x)) * 6.0f;
  const float s = std::clamp(hsv.y, 0.0f, 1.0f), v = std::clamp(hsv.z, 0.0f, 1.0f);
  // A tiny negative hue can round up to exactly 1 after wrapping, making h 6. Sector 5 with f = 1
  // then still yields the red where the circle closes.
  const int i = std::min(static_cast<int>(h), 5);
  const float f = h - static_cast<float>(i);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

ColorPicker& ColorPicker::Create(SceneObject& parent, float size) {
  RectTransform& root = AddNode(parent, "ColorPicker");
  const float bar = size * 0.14f, gap = size * 0.05f;
  root.sizeDelta = {size, size + gap + bar + gap + bar};
  auto& self = root.GetObject().AddComponent<ColorPicker>();

  RectTransform& sq = AddNode(root.GetObject(), "SaturationValue");
  sq.anchorMin = sq.anchorMax = {0.5f, 1};
  sq.pivot = {0.5f, 1};
  sq.sizeDelta = {size, size};
  self.squareTexture_ = std::make_shared<Texture>(kSquareTexels, kSquareTexels);
  auto& sqImage = sq.GetObject().AddComponent<RawImage>();
  sqImage.texture = self.squareTexture_;
  // The handler holds a reference to the picker, so the picker must stay alive for as long as this
  // area can raise onPick.
  sq.GetObject().AddComponent<ColorPickerArea>().onPick.Add(
      [&self](glm::vec2 p) { self.PickSaturationValue(p); });
  self.square = &sq;

  RectTransform& hue = AddNode(root.GetObject(), "Hue");
  hue.anchorMin = hue.anchorMax = {0.5f, 1};
  hue.pivot = {0.5f, 1};
  hue.sizeDelta = {size, bar};
  hue.SetAnchoredPosition({0, -(size + gap)});
  auto hueTexture = std::make_shared<Texture>(kHueTexels, 1);
  // Samples the hue at texel centres: the first texel gets 0.5/64 and the last 63.5/64.
  for (int x = 0; x < kHueTexels; ++x)
    Fill(*hueTexture, x, 0,
         HsvToRgb({(static_cast<float>(x) + 0.5f) / static_cast<float>(kHueTexels), 1, 1}));
  auto& hueImage = hue.GetObject().AddComponent<RawImage>();
  hueImage.texture = hueTexture;
  hue.GetObject().AddComponent<ColorPickerArea>().onPick.Add(
      [&self](glm::vec2 p) { self.PickHue(p.x); });
  self.hueBar = &hue;

  auto mark = [](RectTransform& area, float w, float h) -> RectTransform& {
    RectTransform& m = AddNode(area.GetObject(), "Mark");
    // Anchored to the area's lower-left corner, because Refresh positions a mark as a fraction of
    // the area's size from there.
    m.anchorMin = m.anchorMax = {0, 0};
    m.sizeDelta = {w, h};
    auto& img = m.GetObject().AddComponent<Image>();
    img.color = {1, 1, 1, 0.9f};
    img.cornerRadius = std::min(w, h) * 0.5f;
    img.raycastTarget = false;
    return m;
  };
  self.squareMark = &mark(sq, size * 0.07f, size * 0.07f);
  self.hueMark = &mark(hue, size * 0.03f, bar * 1.1f);

  RectTransform& sw = AddNode(root.GetObject(), "Swatch");
  sw.anchorMin = sw.anchorMax = {0.5f, 0};
  sw.pivot = {0.5f, 0};
  sw.sizeDelta = {size, bar};
  self.swatch = &sw.GetObject().AddComponent<Image>();
  self.swatch->cornerRadius = bar * 0.3f;
  self.swatch->raycastTarget = false;
  // shownHue_ starts at -1, which no stored hue equals, so this first call paints the square.
  self.Refresh(true);
  return self;
}

glm::vec4 ColorPicker::CurrentColor() const {
  return {HsvToRgb(hsv_), alpha_};
}

void ColorPicker::SetColor(const glm::vec4& rgba) {
  const glm::vec3 hsv = RgbToHsv(glm::clamp(glm::vec3(rgba), 0.0f, 1.0f));
  // A grey keeps the hue it had.
  hsv_ = {hsv.y > 0 ? hsv.x : hsv_.x, hsv.y, hsv.z};
  alpha_ = std::clamp(rgba.a, 0.0f, 1.0f);
  Refresh(true);
}

void ColorPicker::PickSaturationValue(glm::vec2 p) {
  hsv_.y = std::clamp(p.x, 0.0f, 1.0f);
  hsv_.z = std::clamp(p.y, 0.0f, 1.0f);
  // The hue is unchanged, so the square's texture stays as it is. State and visuals are updated
  // before listeners run, so a listener that reads CurrentColor gets the new colour.
  Refresh(false);
  onColorChanged.Invoke(CurrentColor());
}

void ColorPicker::PickHue(float t) {
  // Clamped, not wrapped: at the bar's right end the hue stays 1 and the mark stays there, though
  // the colour is the same red as at 0.
  hsv_.x = std::clamp(t, 0.0f, 1.0f);
  Refresh(true);
  onColorChanged.Invoke(CurrentColor());
}

void ColorPicker::Refresh(bool hueChanged) {
  // Repainting 32x32 texels is skipped when the hue on show is already the current one, as when
  // SetColor changes just the alpha.
  if (hueChanged && squareTexture_ && hsv_.x != shownHue_) {
    shownHue_ = hsv_.x;
    // Dividing by 31 rather than 32 makes the outer columns and rows reach exactly 0 and 1, so the
    // square's edges show pure white, full saturation and black.
    const float n = static_cast<float>(kSquareTexels - 1);
    for (int y = 0; y < kSquareTexels; ++y)
      for (int x = 0; x < kSquareTexels; ++x)
        // Rows run top to bottom: the top row is full value.
        Fill(*squareTexture_, x, y,
             HsvToRgb({hsv_.x, static_cast<float>(x) / n, 1.0f - static_cast<float>(y) / n}));
    squareTexture_->MarkDirty();
  }
  if (swatch) swatch->color = CurrentColor();
  if (square && squareMark)
    squareMark->SetAnchoredPosition(glm::vec2(hsv_.y, hsv_.z) * square->Size());
  if (hueBar && hueMark)
    hueMark->SetAnchoredPosition({hsv_.x * hueBar->Size().x, hueBar->Size().y * 0.5f});
}

void ColorPickerArea::OnPointerDown(PointerEventData& e) {
  Report(e);
}

void ColorPickerArea::OnInitializePotentialDrag(PointerEventData& e) {
  e.useDragThreshold = false;
}

void ColorPickerArea::OnDrag(PointerEventData& e) {
  Report(e);
}

void ColorPickerArea::Report(const PointerEventData& e) {
  auto* rect = GetObject().GetComponent<RectTransform>();
  glm::vec2 local;
  if (!rect || !ScreenPointToLocalPointInRectangle(*rect, e.position, e.pressEventCamera, local))
    return;
  const Rect r = rect->GetRect();
  // An empty rectangle would make the division below divide by zero.
  if (r.width <= 0 || r.height <= 0) return;
  // Clamping lets a drag that leaves the area keep picking along its edge. In an area 420 wide, a
  // point 210 from the left reports 0.5 and one 600 from it reports 1.
  onPick.Invoke(glm::clamp((local - r.Min()) / r.Size(), glm::vec2(0), glm::vec2(1)));
}

}  // namespace engine::ui

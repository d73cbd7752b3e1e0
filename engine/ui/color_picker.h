#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"

namespace engine {
class Texture;
}

namespace engine::ui {

class RawImage;
class Image;
class RectTransform;

// Hue, saturation and value (each 0..1) of an RGB colour, and back.
glm::vec3 RgbToHsv(const glm::vec3& rgb);
glm::vec3 HsvToRgb(const glm::vec3& hsv);

// A colour-picker control: a saturation-value square for the current hue, a hue bar under it
// and a swatch of the colour. Pressing or dragging on the square or the bar picks; every pick
// raises onColorChanged. SetColor shows a colour without raising it.
class ColorPicker : public Component {
 public:
  // Builds the control (square `size` wide, the bar below it) under `parent`.
  static ColorPicker& Create(SceneObject& parent, float size = 420);

  Event<glm::vec4> onColorChanged;

  glm::vec4 CurrentColor() const;
  glm::vec3 Hsv() const { return hsv_; }
  void SetColor(const glm::vec4& rgba);
  // Picks by a point of the square (0..1 on both axes: saturation, value) or of the bar.
  void PickSaturationValue(glm::vec2 normalized);
  void PickHue(float normalized);

  RectTransform* square = nullptr;
  RectTransform* hueBar = nullptr;
  Image* swatch = nullptr;
  RectTransform* squareMark = nullptr;
  RectTransform* hueMark = nullptr;

 private:
  void Refresh(bool hueChanged);
  glm::vec3 hsv_{0, 0, 1};
  float alpha_ = 1;
  std::shared_ptr<Texture> squareTexture_;
  float shownHue_ = -1;
};

// One pickable area of a colour picker: presses and drags report the point, 0..1 on both axes.
class ColorPickerArea : public Component,
                        public IPointerDownHandler,
                        public IInitializePotentialDragHandler,
                        public IDragHandler {
 public:
  Event<glm::vec2> onPick;

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 private:
  void Report(const PointerEventData& e);
};

}  // namespace engine::ui

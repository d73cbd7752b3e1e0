#pragma once

#include <climits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/tween.h"
#include "engine/ui/events.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

// The lobby's ready switch: slide the knob across the middle, or tap it. A slide past the
// middle, or a tap, sends one ready request; a slide released on the same side snaps back and
// sends none.
class UI_ToggleButton : public engine::Component,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler,
                        public engine::ui::IInitializePotentialDragHandler,
                        public engine::ui::IDragHandler {
 public:
  static constexpr int kNoPointer = INT_MIN;

  engine::ui::Button* button = nullptr;
  engine::ui::Image* buttonImage = nullptr;
  engine::ui::Text* buttonText = nullptr;
  std::vector<engine::Transform*> childs;
  engine::ui::RectTransform* knobRect = nullptr;
  engine::ui::RectTransform* dragArea = nullptr;
  float buttonMoveX = 60;
  glm::vec4 onColor{0, 1, 0, 1};
  glm::vec4 offColor{1, 1, 1, 1};
  float snapDuration = 0.2f;
  float dragThresholdPixels = 8;
  bool toggleState = false;
  int activePointerId = kNoPointer;
  glm::vec2 pointerDownLocal{0};
  glm::vec2 pointerDownScreen{0};
  float knobDownX = 0;
  bool didDrag = false;
  engine::Tween currentMoveTween;
  engine::Tween currentColorTween;

  // Sets the state; animates only when it changes.
  void SetToggleState(bool on);
  // Snaps the knob, tint and label to the current state.
  void AnimateToggle();
  void OnButtonToggle(bool fromSwipe);

  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;
  void OnPointerClick();

 private:
  void StopTweens();
  float KnobX() const;
  void SetKnobX(float x);
  bool LocalPoint(const engine::ui::PointerEventData& e, glm::vec2& local) const;
};

}  // namespace game

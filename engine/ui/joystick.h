#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"

namespace engine::ui {

class RectTransform;

// An on-screen stick on its node (the base): a press on the base takes it, dragging moves the
// handle up to `handleRange` of the base's radius, and the direction is the handle's offset over
// that radius (length at most 1, 0 inside `deadZone`). Floating: the base jumps to where the
// press began. One pointer holds it at a time.
class OnScreenJoystick : public Component,
                         public IPointerDownHandler,
                         public IPointerUpHandler,
                         public IInitializePotentialDragHandler,
                         public IDragHandler {
 public:
  static constexpr int kNoPointer = -999;
  // Builds a round base with a handle under `parent`.
  static OnScreenJoystick& Create(SceneObject& parent, float diameter = 260);

  RectTransform* handle = nullptr;
  float handleRange = 1;
  float deadZone = 0;
  bool floating = false;

  Event<> onPressed;
  Event<> onReleased;

  glm::vec2 Direction() const { return direction_; }
  float Horizontal() const { return direction_.x; }
  float Vertical() const { return direction_.y; }
  bool IsPressed() const { return pointer_ != kNoPointer; }
  // Lets go, as when the pointer lifts.
  void Release();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 protected:
  void OnDisable() override;

 private:
  void Track(PointerEventData& e);
  int pointer_ = kNoPointer;
  glm::vec2 direction_{0};
  glm::vec2 restPosition_{0};
};

}  // namespace engine::ui

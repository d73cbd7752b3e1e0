/*
 * Turns one pointer's position on a round base into a direction of length at most 1. OnPointerDown
 * claims the pointer, Track updates the handle and direction_ while it is held, and Release resets
 * both on pointer up or disable. Other pointers are ignored until then.
 */
#include "engine/ui/joystick.h"

#include <algorithm>

#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

OnScreenJoystick& OnScreenJoystick::Create(SceneObject& parent, float diameter) {
  RectTransform& base = AddNode(parent, "Joystick");
  base.sizeDelta = {diameter, diameter};
  auto& ring = base.GetObject().AddComponent<Image>();
  ring.color = {1, 1, 1, 0.25f};
  ring.cornerRadius = diameter * 0.5f;
  RectTransform& knob = AddNode(base.GetObject(), "Handle");
  knob.sizeDelta = glm::vec2(diameter * 0.42f);
  auto& dot = knob.GetObject().AddComponent<Image>();
  dot.color = {1, 1, 1, 0.8f};
  dot.cornerRadius = diameter * 0.21f;
  // Presses on the knob must reach the base, which carries the joystick component.
  dot.raycastTarget = false;
  auto& stick = base.GetObject().AddComponent<OnScreenJoystick>();
  stick.handle = &knob;
  return stick;
}

void OnScreenJoystick::OnPointerDown(PointerEventData& e) {
  if (pointer_ != kNoPointer) return;
  pointer_ = e.pointerId;
  auto* base = GetObject().GetComponent<RectTransform>();
  if (floating && base) {
    // Release puts a floating base back here.
    restPosition_ = base->AnchoredPosition();
    if (RectTransform* parent = base->ParentRect()) {
      glm::vec2 local;
      if (ScreenPointToLocalPointInRectangle(*parent, e.position, e.pressEventCamera, local))
        base->SetLocalPosition({local, 0});
    }
  }
  onPressed.Invoke();
  Track(e);
}

void OnScreenJoystick::OnInitializePotentialDrag(PointerEventData& e) {
  // The stick follows from the first pixel.
  e.useDragThreshold = false;
}

void OnScreenJoystick::OnDrag(PointerEventData& e) {
  if (e.pointerId == pointer_) Track(e);
}

void OnScreenJoystick::OnPointerUp(PointerEventData& e) {
  if (e.pointerId == pointer_) Release();
}

void OnScreenJoystick::OnDisable() {
  Release();
}

void OnScreenJoystick::Release() {
  // OnDisable also calls this when nothing is held; then no onReleased is sent.
  if (pointer_ == kNoPointer) return;
  pointer_ = kNoPointer;
  direction_ = glm::vec2(0);
  if (handle) handle->SetAnchoredPosition({0, 0});
  if (floating)
    if (auto* base = GetObject().GetComponent<RectTransform>())
      base->SetAnchoredPosition(restPosition_);
  onReleased.Invoke();
}

void OnScreenJoystick::Track(PointerEventData& e) {
  auto* base = GetObject().GetComponent<RectTransform>();
  if (!base) return;
  glm::vec2 local;
  if (!ScreenPointToLocalPointInRectangle(*base, e.position, e.pressEventCamera, local)) return;
  const Rect r = base->GetRect();
  // With a base 200 across, the radius is 100; a pointer 150 right of the centre gives 1.5, cut to
  // 1 below. The floor of 1 avoids dividing by zero on an empty base.
  const float radius = std::max(std::min(r.width, r.height) * 0.5f, 1.0f);
  glm::vec2 d = (local - glm::vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f)) / radius;
  const float len = glm::length(d);
  if (len > 1) d /= len;
  if (handle) handle->SetAnchoredPosition(d * radius * handleRange);
  // The dead zone zeroes only the reported direction; the handle still follows the pointer.
  direction_ = glm::length(d) < deadZone ? glm::vec2(0) : d;
}

}  // namespace engine::ui

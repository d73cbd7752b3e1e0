/*
 * Follows one pointer at a time and turns its events into paired down and up callbacks, with
 * _pointerId holding the current owner.
 */
#include "ui/hud/button_press_events.h"

#include "engine/app.h"
#include "engine/input.h"

namespace game {

bool ButtonPressEvents::IsPointerPressed(int pointerId) const {
  const engine::Input& input = GetApp().GetInput();
  // Negative ids stand for the mouse, so callers rule out NoPointer first.
  if (pointerId < 0) return input.GetMouseButton(0);
  const engine::Pointer* touch = input.PointerById(pointerId);
  return touch && touch->phase != engine::PointerPhase::Ended;
}

void ButtonPressEvents::OnPointerDown(engine::ui::PointerEventData& e) {
  // A second finger is ignored while one holds the button.
  if (_pointerId == NoPointer) Hold(e.pointerId);
}

void ButtonPressEvents::OnPointerUp(engine::ui::PointerEventData& e) {
  if (_pointerId != NoPointer && e.pointerId == _pointerId) Release();
}

void ButtonPressEvents::OnPointerEnter(engine::ui::PointerEventData& e) {
  if (pressOnDragEnter && _pointerId == NoPointer && IsPointerPressed(e.pointerId))
    Hold(e.pointerId);
}

void ButtonPressEvents::OnPointerExit(engine::ui::PointerEventData& e) {
  if (releaseOnExitWhileHeld && _pointerId != NoPointer && e.pointerId == _pointerId &&
      IsPointerPressed(e.pointerId))
    Release();
}

void ButtonPressEvents::Update() {
  // Catches a release whose up event never reached this button.
  if (_pointerId != NoPointer && !IsPointerPressed(_pointerId)) Release();
}

void ButtonPressEvents::OnDisable() {
  if (_pointerId != NoPointer) Release();
}

void ButtonPressEvents::Hold(int pointerId) {
  _pointerId = pointerId;
  onPointerDown.Invoke();
}

void ButtonPressEvents::Release() {
  // Cleared before the callback, so a listener that disables the button does not trigger a second
  // release.
  _pointerId = NoPointer;
  onPointerUp.Invoke();
}

}  // namespace game

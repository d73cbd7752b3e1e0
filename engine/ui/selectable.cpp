/*
 * Turns pointer events and the interactable state into a tint on a graphic, and builds buttons and
 * toggles on top. The pointer handlers only keep flags; CurrentState derives the state from them
 * on demand, and ApplyTransition writes the matching colour. Button and Toggle act on clicks,
 * checking again that they are active and interactable.
 */
#include "engine/ui/selectable.h"

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetObject().GetComponent<Graphic>();
}

// Retries the lookup while no graphic is set, so one added after Awake is still found. Callers
// must handle null.
Graphic* Selectable::Target() {
  if (!targetGraphic) targetGraphic = GetObject().GetComponent<Graphic>();
  return targetGraphic && !targetGraphic->IsDestroyed() ? targetGraphic : nullptr;
}

void Selectable::OnEnable() {
  ApplyTransition();
}

// Drops the pointer flags so that the widget does not come back pressed or highlighted when
// enabled again.
void Selectable::OnDisable() {
  pointerDown_ = false;
  pointerInside_ = false;
  hovering_ = false;
  ApplyTransition();
}

// Refreshed each frame because a canvas group above or a public colour can change without telling
// this object.
void Selectable::Update() {
  ApplyTransition();
}

void Selectable::SetInteractable(bool interactable) {
  if (interactable_ == interactable) return;
  interactable_ = interactable;
  if (!interactable) {
    pointerDown_ = false;
    UiSystem& ui = UiSystem::Of(GetApp());
    // A widget that can't be used must not stay selected, but another node's selection is left
    // alone.
    if (ui.Selected() == &GetObject()) ui.SetSelected(nullptr);
  }
  ApplyTransition();
}

// Walks from this node to the root. Disabled groups are skipped, and a group that ignores its
// parents ends the walk only after its own flag has been checked.
bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  for (const SceneObject* o = &GetObject(); o; o = o->Parent()) {
    auto* g = o->GetComponent<CanvasGroup>();
    if (g && g->IsEnabled()) {
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) break;
    }
  }
  return true;
}

// The order sets the priority: disabled hides pressed, and pressed hides highlighted.
Selectable::State Selectable::CurrentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (IsPressed()) return State::Pressed;
  if (hovering_) return State::Highlighted;
  return State::Normal;
}

void Selectable::ApplyTransition() {
  Graphic* target = Target();
  if (transition != Transition::ColorTint || !target) return;
  glm::vec4 c = colors.normalColor;
  switch (CurrentState()) {
    case State::Normal:
      c = colors.normalColor;
      break;
    case State::Highlighted:
      c = colors.highlightedColor;
      break;
    case State::Pressed:
      c = colors.pressedColor;
      break;
    case State::Disabled:
      c = colors.disabledColor;
      break;
  }
  target->tint = c * colors.colorMultiplier;
}

void Selectable::Select() {
  UiSystem::Of(GetApp()).SetSelected(&GetObject());
}

void Selectable::OnPointerDown(PointerEventData& /*e*/) {
  if (!IsInteractable()) return;
  pointerDown_ = true;
  ApplyTransition();
}

// Not gated by IsInteractable, so a widget disabled in mid-press still releases.
void Selectable::OnPointerUp(PointerEventData& /*e*/) {
  pointerDown_ = false;
  ApplyTransition();
}

void Selectable::OnPointerEnter(PointerEventData& e) {
  pointerInside_ = true;
  // Only negative pointer ids, the mouse, highlight; a touch would otherwise leave no hover to
  // end.
  if (e.pointerId < 0) hovering_ = true;
  ApplyTransition();
}

void Selectable::OnPointerExit(PointerEventData& e) {
  pointerInside_ = false;
  if (e.pointerId < 0) hovering_ = false;
  ApplyTransition();
}

void Button::OnPointerClick(PointerEventData& /*e*/) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Toggle::Start() {
  ApplyGraphic();
}

void Toggle::ApplyGraphic() {
  if (graphic && !graphic->IsDestroyed()) graphic->SetEnabled(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ApplyGraphic();
}

// Listeners run only on a real change, after the graphic has been updated.
void Toggle::SetIsOn(bool on) {
  if (isOn_ == on) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& /*e*/) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

}  // namespace engine::ui

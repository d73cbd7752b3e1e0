/*
 * Turns pointer events on the switch into a knob position, a tint and a label, and passes ready
 * requests on to the lobby controller. A press records where the pointer and the knob started,
 * drags place the knob relative to those starts, and the release compares the knob's side with
 * toggleState. During a drag the visuals may differ from toggleState, which drags leave untouched.
 */
#include "ui/lobby/ui_toggle_button.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/lobby_ui_controller.h"

namespace game {

namespace {

constexpr const char* kOnLabel = "Ready!";
constexpr const char* kOffLabel = "Ready?";

}  // namespace

void UI_ToggleButton::SetToggleState(bool on) {
  // An unchanged value leaves a running snap alone instead of restarting it.
  if (toggleState == on) return;
  toggleState = on;
  AnimateToggle();
}

void UI_ToggleButton::StopTweens() {
  currentMoveTween.Kill();
  currentColorTween.Kill();
  currentMoveTween = {};
  currentColorTween = {};
}

float UI_ToggleButton::KnobX() const {
  return knobRect ? knobRect->AnchoredPosition().x : 0;
}

void UI_ToggleButton::SetKnobX(float x) {
  if (knobRect) knobRect->SetAnchoredPositionX(x);
}

void UI_ToggleButton::AnimateToggle() {
  // The old tweens go first, or two of them would write the same knob position or tint.
  StopTweens();
  if (knobRect)
    currentMoveTween = engine::ui::TweenAnchorPosX(
                           *knobRect, toggleState ? buttonMoveX : -buttonMoveX, snapDuration)
                           .SetEase(engine::Ease::OutCubic);
  if (buttonImage)
    currentColorTween =
        engine::ui::TweenColor(*buttonImage, toggleState ? onColor : offColor, snapDuration)
            .SetEase(engine::Ease::OutCubic);
  if (buttonText) buttonText->text = toggleState ? kOnLabel : kOffLabel;
}

bool UI_ToggleButton::LocalPoint(const engine::ui::PointerEventData& e, glm::vec2& local) const {
  engine::ui::RectTransform* area = dragArea ? dragArea : knobRect;
  return area && engine::ui::ScreenPointToLocalPointInRectangle(*area, e.position,
                                                                e.pressEventCamera, local);
}

// The latest press takes over: after a second pointer goes down, OnDrag and OnPointerUp ignore the
// first one's events.
void UI_ToggleButton::OnPointerDown(engine::ui::PointerEventData& e) {
  activePointerId = e.pointerId;
  pointerDownScreen = e.position;
  if (!LocalPoint(e, pointerDownLocal)) pointerDownLocal = glm::vec2(0);
  knobDownX = KnobX();
  didDrag = false;
  // A snap still running would pull the knob away from the finger.
  StopTweens();
}

void UI_ToggleButton::OnInitializePotentialDrag(engine::ui::PointerEventData& e) {
  // The switch follows the finger from the first movement; its own threshold tells a slide
  // from a tap.
  e.useDragThreshold = false;
}

void UI_ToggleButton::OnDrag(engine::ui::PointerEventData& e) {
  if (e.pointerId != activePointerId) return;
  glm::vec2 local;
  if (!LocalPoint(e, local)) return;
  // Adding the pointer's travel to the knob's start keeps the knob from jumping to the finger.
  // With a buttonMoveX of 60, a knob at -60 dragged by 90 lands on 30, so t below is 90 / 120 =
  // 0.75. buttonMoveX must not be negative, as std::clamp needs ordered bounds.
  const float x = std::clamp(knobDownX + (local.x - pointerDownLocal.x), -buttonMoveX, buttonMoveX);
  SetKnobX(x);
  // Stays set for the rest of the press, so sliding back to the start doesn't make it a tap.
  if (glm::length(e.position - pointerDownScreen) > dragThresholdPixels) didDrag = true;
  const float t =
      buttonMoveX == 0 ? 0 : std::clamp((buttonMoveX + x) / (2 * buttonMoveX), 0.0f, 1.0f);
  if (buttonImage) buttonImage->color = offColor + (onColor - offColor) * t;
  if (buttonText) buttonText->text = t >= 0.5f ? kOnLabel : kOffLabel;
}

void UI_ToggleButton::OnPointerUp(engine::ui::PointerEventData& e) {
  if (e.pointerId != activePointerId) return;
  activePointerId = kNoPointer;
  // The exact middle counts as on, as does t = 0.5 for the label in OnDrag.
  const bool state = KnobX() >= 0;
  if (state == toggleState) {
    AnimateToggle();
  } else {
    toggleState = state;
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
    OnButtonToggle(true);
  }
  // A press that did not slide is a tap.
  if (!didDrag) OnPointerClick();
}

void UI_ToggleButton::OnPointerClick() {
  OnButtonToggle(false);
}

void UI_ToggleButton::OnButtonToggle(bool fromSwipe) {
  engine::LogWarning("OnButtonToggle called");
  if (LobbyUIController* lobby = LobbyUIController::I()) lobby->OnClickedPlayerReadyButton();
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
  toggleState = !toggleState;
  if (!fromSwipe) AnimateToggle();
}

}  // namespace game

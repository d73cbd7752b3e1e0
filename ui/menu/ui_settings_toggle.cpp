/*
 * Runs an on/off switch with a sliding knob. Clicks and code both go through SetIsOn, which stores
 * the state, stops a running animation and then either starts a new one or applies the final look
 * at once. Animate ends in ApplyFinalLook too, so both ways finish with the same look.
 */
#include "ui/menu/ui_settings_toggle.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

namespace {

engine::ui::RectTransform* RectOfImage(engine::ui::Image* image) {
  return image ? engine::ui::RectOf(image->GetObject()) : nullptr;
}

}  // namespace

void UI_SettingsToggle::OnPointerClick(engine::ui::PointerEventData&) {
  if (!interactable) return;
  SetIsOn(!_isOn, true, true);
  // Fires only for clicks, after onValueChanged; a SetIsOn call from code does not reach it.
  OnValueChangedBoundEvent.Invoke();
}

void UI_SettingsToggle::SetIsOn(bool value, bool animate, bool notify) {
  _isOn = value;
  // Two animations would both write to the knob and the colours.
  if (_animCo) StopRoutine(_animCo);
  _animCo = 0;
  // On an inactive object the look is set directly instead of by a routine.
  if (animate && GetObject().ActiveInHierarchy())
    _animCo = StartRoutine(Animate(value));
  else
    ApplyFinalLook();
  if (notify) onValueChanged.Invoke(this, value);
}

void UI_SettingsToggle::ApplyFinalLook() {
  if (auto* knob = RectOfImage(toggleHandle)) {
    knob->SetAnchoredPosition(_isOn ? toggleOpenPos : toggleClosedPos);
    toggleHandle->color = _isOn ? handleOpenColor : handleClosedColor;
  }
  if (toggleBg) toggleBg->color = _isOn ? bgOpenColor : bgClosedColor;
}

engine::Routine UI_SettingsToggle::Animate(bool to) {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
  engine::ui::RectTransform* knob = RectOfImage(toggleHandle);
  // Starts from the present look, so a click in mid-slide turns the knob back without a jump.
  const glm::vec2 fromPos = knob ? knob->AnchoredPosition() : glm::vec2(0);
  const glm::vec2 toPos = to ? toggleOpenPos : toggleClosedPos;
  const glm::vec4 fromBg = toggleBg ? toggleBg->color : glm::vec4(1);
  const glm::vec4 toBg = to ? bgOpenColor : bgClosedColor;
  const glm::vec4 fromKnob = toggleHandle ? toggleHandle->color : glm::vec4(1);
  const glm::vec4 toKnob = to ? handleOpenColor : handleClosedColor;
  float t = 0;
  while (t < 1) {
    // Unscaled time keeps the switch moving while the game is paused by its time scale. The lower
    // limit avoids dividing by zero.
    t += GetApp().GetTime().unscaledDeltaTime / std::max(animDuration, 0.0001f);
    if (knob) knob->SetAnchoredPosition(fromPos + (toPos - fromPos) * t);
    if (toggleBg) toggleBg->color = fromBg + (toBg - fromBg) * t;
    if (toggleHandle) toggleHandle->color = fromKnob + (toKnob - fromKnob) * t;
    co_await engine::NextFrame();
  }
  // Sets the exact end values, whatever t reached in the last step.
  ApplyFinalLook();
  _animCo = 0;
}

}  // namespace game

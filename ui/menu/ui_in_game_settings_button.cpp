/*
 * Folds and unfolds the in-game settings menu. SetOpen changes the flag and the animator's bool
 * together, whether the cause is a click on the gear, the Game phase or a press outside the panel.
 * An outside press takes two steps: Update records it in closeRequested and LateUpdate does the
 * closing.
 */
#include "ui/menu/ui_in_game_settings_button.h"

#include "engine/animator.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/menu/ui_settings.h"

namespace game {

void Ui_InGameSettingsButton::Start() {
  // Until this is set, OnEnable leaves the subscription to Start.
  started_ = true;
  phase_.Subscribe("Ui_InGameSettingsButton", [this](GamePhase phase) { OnPhase(phase); });
}

void Ui_InGameSettingsButton::OnEnable() {
  // Shown by the change into a game, which reaches only the handlers added before: catch up.
  if (started_)
    phase_.Resubscribe("Ui_InGameSettingsButton", [this](GamePhase phase) { OnPhase(phase); });
}

void Ui_InGameSettingsButton::OnPhase(GamePhase phase) {
  // A menu left open in the last game starts the next one folded, in its look too.
  if (phase == GamePhase::Game) SetOpen(false);
}

void Ui_InGameSettingsButton::OnDisable() {
  phase_.Unsubscribe();
}

void Ui_InGameSettingsButton::SetOpen(bool open) {
  isOpen = open;
  if (anim) anim->SetBool("isOpen", open);
}

void Ui_InGameSettingsButton::OnClickInGameSettingsButton() {
  SetOpen(!isOpen);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

void Ui_InGameSettingsButton::OnClickSubSettingsButton() {
  if (settings) settings->OpenSettings();
}

bool Ui_InGameSettingsButton::IsOutsidePanel(glm::vec2 screen) const {
  // Without bounds no point counts as outside, so presses cannot close the menu.
  if (!panelBounds) return false;
  const engine::Camera* camera = canvas ? canvas->EventCamera() : nullptr;
  return !engine::ui::RectangleContainsScreenPoint(*panelBounds, screen, camera);
}

void Ui_InGameSettingsButton::Update() {
  if (!isOpen) return;
  const engine::Input& input = GetApp().GetInput();
  std::vector<engine::Pointer> touches = input.Touches();
  // The mouse is read only when there are no touches. Only the first touch counts, and only as it
  // begins, so a finger that slides out of the panel does not close it.
  if (!touches.empty()) {
    const engine::Pointer& first = touches.front();
    if (first.phase == engine::PointerPhase::Began && IsOutsidePanel(first.position))
      closeRequested = true;
  } else if (input.GetMouseButtonDown(0) && IsOutsidePanel(input.MousePosition())) {
    closeRequested = true;
  }
}

void Ui_InGameSettingsButton::LateUpdate() {
  if (!closeRequested) return;
  // Cleared before closing, so one press closes the menu once.
  closeRequested = false;
  SetOpen(false);
}

void UI_MenuSettingsButton::Start() {
  phase_.Subscribe("UI_MenuSettingsButton", [](GamePhase) {});
}

void UI_MenuSettingsButton::OnDisable() {
  phase_.Unsubscribe();
}

}  // namespace game

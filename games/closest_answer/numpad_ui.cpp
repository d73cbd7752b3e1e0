/*
 * Turns key presses into edits of a NumpadInput, redraws from its text and sends the finished
 * value through the player's controller. The input judges a key first, and a refused key gives no
 * redraw, RPC or haptic feedback. Events from the round logic drive the rest: answering clears the
 * pad and slides it in, results slide it out, and the timer follows the time left. Sending needs a
 * valid controller, which Initialize supplies.
 */
#include "games/closest_answer/numpad_ui.h"

#include <cmath>

#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/number_formatter.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/question.h"

namespace game::ClosestAnswer {

namespace {

// Skips an object already in the wanted state, since redraws call this on each accepted key.
void SetActive(engine::SceneObject* object, bool active) {
  if (object && object->ActiveSelf() != active) object->SetActive(active);
}

}  // namespace

void NumpadUI::Start() {
  started_ = true;
  SetSubmitButtonActive(false);
  Subscribe();
}

void NumpadUI::Subscribe() {
  if (!gameLogic) gameLogic = GameLogic::I();
  // Update calls this every frame after Start, because the round logic may appear later; the
  // non-zero first handle prevents a second subscription.
  if (!gameLogic || handles_[0]) return;
  handles_[0] = gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  handles_[1] = gameLogic->OnNewQuestion.Add([this](const Question& q) { currentUnit = q.unit; });
  handles_[2] = gameLogic->OnTimerUpdated.Add([this](float left) {
    // Timer updates in other phases are ignored, so the display keeps its last answering value.
    if (gameLogic->currentInLevelState == InLevelState::Answering) SetTimer(left);
  });
}

void NumpadUI::Update() {
  if (started_) Subscribe();
}

void NumpadUI::OnDisable() {
  if (gameLogic && handles_[0]) {
    gameLogic->OnInLevelStateChanged.Remove(handles_[0]);
    gameLogic->OnNewQuestion.Remove(handles_[1]);
    gameLogic->OnTimerUpdated.Remove(handles_[2]);
  }
  // With the handles at zero, Update can subscribe again once the component is enabled.
  for (int& h : handles_) h = 0;
}

void NumpadUI::Initialize(PlayerController* controller) {
  _playerController = controller;
}

void NumpadUI::KeyFeedback() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

void NumpadUI::OnDigitPressed(int digit) {
  if (!input_.PressDigit(digit)) return;
  KeyFeedback();
  UpdateDisplay();
  // The RPC carries no digit, so the typed number stays on this device until it is submitted.
  if (_playerController && _playerController->IsValid())
    _playerController->RPC_NumpadButtonPressed();
}

void NumpadUI::OnDotPressed() {
  if (!input_.PressDot()) return;
  UpdateDisplay();
  if (_playerController && _playerController->IsValid())
    _playerController->RPC_NumpadButtonPressed();
  KeyFeedback();
}

void NumpadUI::OnBackspacePressed() {
  if (!input_.PressBackspace()) return;
  UpdateDisplay();
  if (_playerController && _playerController->IsValid())
    _playerController->RPC_NumpadButtonPressed();
  KeyFeedback();
}

void NumpadUI::OnSubmitPressed() {
  if (input_.IsSubmitted() || !input_.CanSubmit()) return;
  // Checked before Submit, which locks the input: without a valid controller the answer stays
  // editable.
  if (!_playerController || !_playerController->IsValid()) return;
  std::optional<float> value = input_.Submit();
  if (!value) return;
  _playerController->RPC_SubmitAnswer(*value);
  SetSubmitButtonActive(false);
  SetActive(submittedIndicator, true);
  KeyFeedback();
  // Slides the pad down to -500 after sending; Hide later takes it on to -700.
  Slide(kEnterY);
}

bool NumpadUI::TypeAndSubmit(const std::string& text) {
  if (input_.IsSubmitted()) return false;
  input_.Reset();
  // Other characters are skipped and refused keys are dropped, so "1,234.567" is typed as 1234.56.
  for (char c : text) {
    if (c == '.')
      OnDotPressed();
    else if (c >= '0' && c <= '9')
      OnDigitPressed(c - '0');
  }
  OnSubmitPressed();
  return input_.IsSubmitted();
}

void NumpadUI::ResetInput() {
  input_.Reset();
  UpdateDisplay();
  SetActive(submittedIndicator, false);
}

void NumpadUI::SetQuestion(const Question&) {
  ResetInput();
}

void NumpadUI::Slide(float y) {
  // A slide still running would compete with the new one for the same position.
  if (numpadMoveTween) numpadMoveTween.Kill();
  if (!numpadUIHolder) return;
  numpadMoveTween =
      engine::ui::TweenAnchorPosY(*numpadUIHolder, y, kSlideSeconds).SetEase(engine::Ease::OutQuad);
}

void NumpadUI::Show() {
  SetActive(holder, true);
  SetActive(submittedIndicator, false);
  // Jumps to the entry height first, so the slide in starts from -500 wherever the pad was left.
  if (numpadUIHolder) numpadUIHolder->SetAnchoredPositionY(kEnterY);
  Slide(kShownY);
}

void NumpadUI::Hide() {
  Slide(kHiddenY);
}

void NumpadUI::UpdateDisplay() {
  const std::string& text = input_.Text();
  // "1234" with the unit "km" shows as "1,234 km".
  if (displayText)
    displayText->text =
        text.empty() ? "" : NumberFormatter::FormatNumberForDisplay(text) + " " + currentUnit;
  SetActive(emptyInputAnimation, text.empty());
  if (emptyInputUnitIndicator) {
    emptyInputUnitIndicator->text = currentUnit;
    SetActive(&emptyInputUnitIndicator->GetObject(), text.empty());
  }
  SetSubmitButtonActive(input_.CanSubmit() && !input_.IsSubmitted());
}

void NumpadUI::SetSubmitButtonActive(bool active) {
  if (!submitButton) return;
  submitButton->SetInteractable(active);
  SetActive(&submitButton->GetObject(), active);
}

void NumpadUI::SetTimer(float remaining) {
  // Seconds are rounded down, so 3.9 shows 3. With 10 seconds in total and 4 left, the slider
  // fills to 0.6.
  if (timerText) timerText->text = std::to_string(static_cast<int>(std::floor(remaining)));
  const float total = gameLogic ? gameLogic->answeringTime : 10;
  if (timerSlider && total > 0) timerSlider->fillAmount = (total - remaining) / total;
}

void NumpadUI::OnInLevelStateChanged(InLevelState state) {
  switch (state) {
    case InLevelState::LevelStart:
    case InLevelState::ResultDisplay:
      Hide();
      break;
    case InLevelState::QuestionDisplay:
      ResetInput();
      break;
    case InLevelState::Answering:
      // The reset comes before Show, so the previous number is gone before the pad slides in.
      ResetInput();
      Show();
      break;
    case InLevelState::NextQuestion:
    case InLevelState::LevelEnd:
      break;
  }
}

}  // namespace game::ClosestAnswer

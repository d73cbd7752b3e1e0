#pragma once

#include <string>

#include "engine/component.h"
#include "engine/tween.h"
#include "games/closest_answer/in_level_state.h"
#include "games/closest_answer/numpad_input.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game::ClosestAnswer {

class GameLogic;
class PlayerController;
struct Question;

// The on-screen keypad on which the local player types and sends one answer per question. It
// slides in when answering opens and out when the results come.
class NumpadUI : public engine::Component {
 public:
  GameLogic* gameLogic = nullptr;
  PlayerController* _playerController = nullptr;
  std::string currentUnit;
  engine::SceneObject* holder = nullptr;
  engine::ui::RectTransform* numpadUIHolder = nullptr;
  engine::ui::Text* displayText = nullptr;
  engine::SceneObject* emptyInputAnimation = nullptr;
  engine::ui::Text* emptyInputUnitIndicator = nullptr;
  engine::ui::Button* submitButton = nullptr;
  engine::SceneObject* submittedIndicator = nullptr;
  engine::ui::Text* timerText = nullptr;
  engine::ui::Image* timerSlider = nullptr;

  static constexpr float kShownY = 0;
  static constexpr float kEnterY = -500;
  static constexpr float kHiddenY = -700;
  static constexpr float kSlideSeconds = 0.5f;

  const std::string& CurrentInput() const { return input_.Text(); }
  bool IsSubmitted() const { return input_.IsSubmitted(); }

  // The keys.
  void OnDigitPressed(int digit);
  void OnDotPressed();
  void OnBackspacePressed();
  void OnSubmitPressed();

  void Initialize(PlayerController* controller);
  void ResetInput();
  void SetQuestion(const Question& question);
  void Show();
  void Hide();
  void UpdateDisplay();
  void SetSubmitButtonActive(bool active);
  void SetTimer(float remaining);
  // Types `text` (digits and ".") and sends it, as the keys would; false when it was not sent.
  bool TypeAndSubmit(const std::string& text);

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  void KeyFeedback();
  void Slide(float y);
  void Subscribe();

  NumpadInput input_;
  engine::Tween numpadMoveTween;
  int handles_[3] = {0, 0, 0};
  bool started_ = false;
};

}  // namespace game::ClosestAnswer

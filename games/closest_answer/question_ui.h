#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/routine.h"
#include "games/closest_answer/in_level_state.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Slider;
class Text;
class Typewriter;
}  // namespace engine::ui

namespace game::ClosestAnswer {

class GameLogic;
struct Question;

// The question panel: the phase label, the countdown sliders, the question typed out, the
// correct answer revealed character by character and the next-question text.
class QuestionUI : public engine::Component {
 public:
  engine::ui::Typewriter* questionText = nullptr;
  engine::SceneObject* questionPanel = nullptr;
  engine::SceneObject* resultPanel = nullptr;
  engine::ui::Text* answerText = nullptr;
  engine::ui::Typewriter* resultText = nullptr;
  engine::ui::Typewriter* nextQuestionAnimation = nullptr;
  engine::ui::Text* currentPhaseIndicatorText = nullptr;
  glm::vec4 questionDisplayPhaseColor{1, 0.82f, 0.25f, 1};
  glm::vec4 answerPhaseColor{0, 1, 0, 1};
  engine::ui::Slider* questionShowSlider = nullptr;
  engine::ui::Slider* answerPhaseSlider = nullptr;
  engine::SceneObject* questionSliderHolder = nullptr;
  engine::SceneObject* answerSliderHolder = nullptr;
  engine::SceneObject* timeStuffHolder = nullptr;
  engine::ui::Text* timeText = nullptr;
  float minSoundDelay = 0.07f;
  bool randomSequence = false;
  // Typing-sound variants.
  int soundCount = 3;
  float latestTimePlayed = -1;
  int clipIndex = 0;
  float answerShowCharDelay = 0.05f;
  GameLogic* gameLogic = nullptr;

  // A question of n characters types in this many seconds, whatever n.
  static constexpr float kQuestionTypingSeconds = 1.7f;

  void ShowGetReady();
  void SetQuestion(const Question& question);
  void ShowAnswer(const Question& question);
  // The answer as the panel reveals it: grouped number, a space, the unit.
  static std::string AnswerText(const Question& question);
  // A typewriter's speed for a text of n characters that should take `seconds`.
  static float TypingSpeed(int characters, float seconds);
  // One character of the question was shown at `now`: maybe a typing sound.
  void OnCharacterShown(float now);

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  void OnTimerUpdated(float remaining);
  engine::Routine RevealAnswer(std::string text);
  void Subscribe();

  engine::RoutineHandle reveal_ = 0;
  int stateHandle_ = 0;
  int timerHandle_ = 0;
  bool started_ = false;
  int shownCharacters_ = 0;
};

}  // namespace game::ClosestAnswer

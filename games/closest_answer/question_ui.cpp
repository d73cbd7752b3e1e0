/*
 * Runs the question panel from two sides: direct calls set the question or reveal the answer, and
 * GameLogic's events switch the phase widgets and move the countdown. The question is typed by a
 * typewriter, whose visible characters Update counts to play typing sounds, while the answer is
 * typed by a routine here. Widget pointers may be null; the parts that need them are then skipped.
 */
#include "games/closest_answer/question_ui.h"

#include <cmath>

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/number_formatter.h"
#include "games/closest_answer/question.h"

namespace game::ClosestAnswer {

namespace {

void SetActive(engine::SceneObject* object, bool active) {
  if (object && object->ActiveSelf() != active) object->SetActive(active);
}

engine::ui::Text* TextOf(engine::ui::Typewriter* writer) {
  return writer ? writer->text : nullptr;
}

}  // namespace

// The speed is the time the text would take at kSecondsPerCharacter, divided by the time wanted:
// 34 characters in 1.7 seconds give 20 * kSecondsPerCharacter. An empty text gets 1 instead of a
// speed of zero. `seconds` must not be zero.
float QuestionUI::TypingSpeed(int characters, float seconds) {
  if (characters <= 0) return 1;
  return static_cast<float>(characters) * engine::ui::Typewriter::kSecondsPerCharacter / seconds;
}

std::string QuestionUI::AnswerText(const Question& question) {
  return NumberFormatter::FormatNumberForDisplay(
             NumberFormatter::InvariantText(question.correctAnswer)) +
         " " + question.unit;
}

void QuestionUI::Start() {
  randomSequence = true;
  started_ = true;
  Subscribe();
}

// Called by Start and again by each Update, so the panel may start before a GameLogic exists. A
// non-zero stateHandle_ stands for both subscriptions, which are added and removed together; once
// OnDisable has zeroed it, the next Update subscribes again.
void QuestionUI::Subscribe() {
  if (!gameLogic) gameLogic = GameLogic::I();
  if (!gameLogic || stateHandle_) return;
  stateHandle_ = gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  timerHandle_ = gameLogic->OnTimerUpdated.Add([this](float left) { OnTimerUpdated(left); });
}

void QuestionUI::OnDisable() {
  if (gameLogic && stateHandle_) {
    gameLogic->OnInLevelStateChanged.Remove(stateHandle_);
    gameLogic->OnTimerUpdated.Remove(timerHandle_);
  }
  stateHandle_ = timerHandle_ = 0;
}

void QuestionUI::ShowGetReady() {
  SetActive(resultPanel, false);
  SetActive(questionPanel, false);
}

void QuestionUI::SetQuestion(const Question& question) {
  SetActive(resultPanel, false);
  SetActive(questionPanel, true);
  engine::ui::Text* text = TextOf(questionText);
  if (!text) return;
  // The NextQuestion state turns this object off, so a new question has to turn it on again.
  SetActive(&text->GetObject(), true);
  text->text = question.questionText;
  shownCharacters_ = 0;
  // The speed comes from the character count, so the new text must be set before this.
  questionText->StartTyping(TypingSpeed(text->CharacterCount(), kQuestionTypingSeconds));
}

void QuestionUI::ShowAnswer(const Question& question) {
  SetActive(resultPanel, true);
  if (answerText) answerText->text = "";
  // Two reveals running at once would overwrite each other's text.
  if (reveal_) StopRoutine(reveal_);
  reveal_ = StartRoutine(RevealAnswer(AnswerText(question)));
}

// Takes the text by value, so the routine keeps its own copy across the waits.
engine::Routine QuestionUI::RevealAnswer(std::string text) {
  std::string shown;
  size_t i = 0;
  while (i < text.size()) {
    // One character at a time, whole UTF-8 sequences (the unit may hold "°" or "²").
    size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    // "°" is the bytes C2 B0; B0 starts with the bits 10, so both are added in one step.
    shown.append(text, i, next - i);
    i = next;
    if (answerText) answerText->text = shown;
    co_await engine::WaitSeconds(answerShowCharDelay);
  }
  reveal_ = 0;
}

void QuestionUI::OnCharacterShown(float now) {
  // A negative latestTimePlayed means no sound yet. With a delay of 0.07, characters at 0, 0.05
  // and 0.10 seconds give sounds for the first and third.
  if (latestTimePlayed >= 0 && now - latestTimePlayed <= minSoundDelay) return;
  clipIndex = soundCount > 0 ? GetApp().GetRandom().Range(0, soundCount) : 0;
  const Audio::SoundType sound = clipIndex == 0   ? Audio::SoundType::CA_Typing1
                                 : clipIndex == 1 ? Audio::SoundType::CA_Typing2
                                                  : Audio::SoundType::CA_Typing3;
  if (auto* audio = Audio::AudioService::I()) audio->PlaySound(sound, 0.9f, 1.1f, 0.05f);
  latestTimePlayed = now;
}

void QuestionUI::Update() {
  if (!started_) return;
  Subscribe();
  // The typewriter shows characters one by one: each new one may click.
  if (!questionText || !questionText->text) return;
  const int visible = questionText->VisibleCharacters();
  // A restarted typewriter shows fewer characters than were counted; without this its new ones
  // would stay silent up to the old count.
  if (visible < shownCharacters_) shownCharacters_ = visible;
  // Characters that appear in the same frame share one time, so with the default delay at most one
  // of them sounds.
  while (shownCharacters_ < visible) {
    ++shownCharacters_;
    OnCharacterShown(static_cast<float>(GetApp().GetTime().unscaledTime));
  }
}

void QuestionUI::OnInLevelStateChanged(InLevelState state) {
  switch (state) {
    case InLevelState::LevelStart:
    case InLevelState::ResultDisplay:
    case InLevelState::LevelEnd:
      SetActive(timeStuffHolder, false);
      break;
    case InLevelState::QuestionDisplay:
      if (nextQuestionAnimation) SetActive(&nextQuestionAnimation->GetObject(), false);
      if (currentPhaseIndicatorText) {
        currentPhaseIndicatorText->text = "Get ready!";
        currentPhaseIndicatorText->color = questionDisplayPhaseColor;
      }
      SetActive(questionSliderHolder, true);
      SetActive(answerSliderHolder, false);
      SetActive(timeStuffHolder, true);
      break;
    case InLevelState::Answering:
      if (currentPhaseIndicatorText) {
        currentPhaseIndicatorText->text = "Answer!";
        currentPhaseIndicatorText->color = answerPhaseColor;
      }
      SetActive(questionSliderHolder, false);
      SetActive(answerSliderHolder, true);
      SetActive(timeStuffHolder, true);
      break;
    case InLevelState::NextQuestion:
      SetActive(resultPanel, false);
      if (engine::ui::Text* text = TextOf(questionText)) SetActive(&text->GetObject(), false);
      if (nextQuestionAnimation) {
        SetActive(&nextQuestionAnimation->GetObject(), true);
        nextQuestionAnimation->StartTyping(1);
      }
      SetActive(timeStuffHolder, false);
      break;
  }
}

void QuestionUI::OnTimerUpdated(float remaining) {
  if (!gameLogic) return;
  if (gameLogic->currentInLevelState == InLevelState::Answering) {
    // The slider shows the share of time left, 3 of 10 seconds giving 0.3; a phase length of zero
    // is skipped, as it would be the divisor.
    if (answerPhaseSlider && gameLogic->answeringTime > 0)
      answerPhaseSlider->SetValueWithoutNotify(remaining / gameLogic->answeringTime);
  } else if (questionShowSlider && gameLogic->questionDisplayTime > 0) {
    questionShowSlider->SetValueWithoutNotify(remaining / gameLogic->questionDisplayTime);
  }
  // Rounded up, so 2.1 seconds read "3" and "0" appears only when the time is up.
  if (timeText) timeText->text = std::to_string(static_cast<int>(std::ceil(remaining)));
}

}  // namespace game::ClosestAnswer

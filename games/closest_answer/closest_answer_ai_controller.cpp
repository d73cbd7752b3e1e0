/*
 * Submits a bot's answer in each answering phase. Init subscribes to the game's state changes;
 * entering the answering state starts a routine that waits a random delay, then picks a value near
 * the truth and sends it through the player controller.
 */
#include "games/closest_answer/closest_answer_ai_controller.h"

#include "engine/app.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/player_controller.h"
#include "net/network_object.h"

namespace game::ClosestAnswer {

void ClosestAnswerAiController::Init(PlayerController* controller, GameLogic* logic) {
  playerController = controller;
  gameLogic = logic;
  // The flag keeps a repeated call from adding a second handler.
  if (_isSubscribed || !gameLogic) return;
  handle_ = gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  _isSubscribed = true;
}

void ClosestAnswerAiController::OnDisable() {
  if (_isSubscribed && gameLogic) gameLogic->OnInLevelStateChanged.Remove(handle_);
  _isSubscribed = false;
  StopSubmitting();
}

void ClosestAnswerAiController::StopSubmitting() {
  if (_submitRoutine) StopRoutine(_submitRoutine);
  _submitRoutine = 0;
}

void ClosestAnswerAiController::OnInLevelStateChanged(InLevelState state) {
  // Any state change cancels the pending answer, so none from a finished phase arrives late.
  StopSubmitting();
  if (state != InLevelState::Answering || !playerController || !gameLogic ||
      !playerController->isAi)
    return;
  _submitRoutine = StartRoutine(SubmitAfterDelay());
}

engine::Routine ClosestAnswerAiController::SubmitAfterDelay() {
  co_await engine::WaitSeconds(GetApp().GetRandom().Range(minAnswerDelay, maxAnswerDelay));
  // Cleared as soon as the wait ends, so StopSubmitting won't act on a routine that is finishing.
  _submitRoutine = 0;
  // The player may have left, been deactivated or answered during the wait, so everything is
  // checked again here.
  if (!playerController || !playerController->IsValid() ||
      !playerController->GetObject().ActiveInHierarchy() || playerController->HasSubmittedAnswer)
    co_return;
  const Question* question = gameLogic->GetCurrentQuestion();
  if (!question) co_return;
  const float value = BotAnswer(question->correctAnswer, GetApp().GetRandom(), ranges);
  playerController->RPC_AiSubmitAnswer(value, playerController->Object()->InputAuthority());
}

}  // namespace game::ClosestAnswer

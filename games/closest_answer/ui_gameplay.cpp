/*
 * Drives the result panel from GameLogic's events: each state change clears the fact text and
 * cancels pending delays, and ResultDisplay starts two timed routines, one sliding the fact in,
 * the other offering the next button. A press goes out as an RPC, and the logic's continue event
 * ticks the player in the consent strip. Subscribing is retried from Update, so the panel also
 * works when GameLogic appears after it. The strip lists the human players who have not left.
 */
#include "games/closest_answer/ui_gameplay.h"

#include <algorithm>

#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "engine/ui/ui_tweens.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/question_ui.h"
#include "net/network_runner.h"
#include "ui/hud/continue_by_user_consent.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::ClosestAnswer {

namespace {

void SetActive(engine::SceneObject* object, bool active) {
  if (object && object->ActiveSelf() != active) object->SetActive(active);
}

}  // namespace

void UI_Gameplay::Start() {
  started_ = true;
  Subscribe();
}

// handles_[0] doubles as the subscribed flag: the four handlers are added together and zeroed
// together, so the repeated calls from Update add nothing twice.
void UI_Gameplay::Subscribe() {
  if (!gameLogic) gameLogic = GameLogic::I();
  if (!gameLogic || handles_[0]) return;
  handles_[0] = gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  handles_[1] = gameLogic->OnPlayerClickedContinueToNextQuestion.Add(
      [this](net::PlayerRef p) { OnPlayerClickedContinue(p); });
  handles_[2] = gameLogic->OnConfigDoneAndPlayersSpawned.Add([this] { OnConfigDone(); });
  handles_[3] = gameLogic->OnPlayerLeft.Add([this](int seat) { OnPlayerLeft(seat); });
  // The config event may have fired before this subscription, so its work is done at once in that
  // case.
  if (gameLogic->isConfigDone) OnConfigDone();
}

void UI_Gameplay::Update() {
  if (started_) Subscribe();
}

void UI_Gameplay::OnDisable() {
  if (gameLogic && handles_[0]) {
    gameLogic->OnInLevelStateChanged.Remove(handles_[0]);
    gameLogic->OnPlayerClickedContinueToNextQuestion.Remove(handles_[1]);
    gameLogic->OnConfigDoneAndPlayersSpawned.Remove(handles_[2]);
    gameLogic->OnPlayerLeft.Remove(handles_[3]);
  }
  // Zeroed handles let the next Update after a re-enable subscribe again.
  for (int& h : handles_) h = 0;
}

// Stays true during the 0.3 s hide slide, because the holder is switched off only when that ends.
bool UI_Gameplay::IsFactShown() const {
  return questionFactUIHolder && questionFactUIHolder->GetObject().ActiveSelf();
}

bool UI_Gameplay::IsNextButtonShown() const {
  return nextQuestionButtonUIHolder && nextQuestionButtonUIHolder->ActiveSelf();
}

void UI_Gameplay::OnClick_ShowNextQuestionButton() {
  net::NetworkRunner* runner = PlayerRegistry::CurrentRunner();
  if (!runner || !gameLogic || !gameLogic->IsValid()) return;
  if (nextQuestionButton && !nextQuestionButton->Interactable()) return;
  gameLogic->RPC_PlayerReadyForNext(runner->LocalPlayer());
  // Blocks a second press until ShowButtonLater enables the button for the next result.
  if (nextQuestionButton) nextQuestionButton->SetInteractable(false);
}

void UI_Gameplay::ShowOrHideQuestionFactUI(bool show) {
  if (!questionFactUIHolder) return;
  engine::SceneObject& holder = questionFactUIHolder->GetObject();
  // A hide still running would switch the holder off at its end, even if the panel had been shown
  // again meanwhile, so tweens on the holder go first.
  GetApp().Tweens().KillTarget(&holder);
  if (show) {
    holder.SetActive(true);
    questionFactUIHolder->SetLocalPosition({0, kFactHiddenY, 0});
    engine::ui::TweenLocalPosition(*questionFactUIHolder, {0, kFactShownY, 0}, 0.3f)
        .SetEase(engine::Ease::OutBack);
    return;
  }
  engine::SceneObject* target = &holder;
  const glm::vec3 at = questionFactUIHolder->LocalPosition();
  engine::ui::TweenLocalPosition(*questionFactUIHolder, {at.x, kFactHiddenY, at.z}, 0.3f)
      .SetEase(engine::Ease::InBack)
      .OnComplete([target] { target->SetActive(false); });
}

void UI_Gameplay::ResetFactUI() {
  for (PlayerPictureUI* picture : playerAvatars)
    if (picture) SetActive(&picture->GetObject(), false);
  ShowOrHideQuestionFactUI(false);
  SetActive(nextQuestionButtonUIHolder, false);
  if (nextQuestionButton) nextQuestionButton->SetInteractable(false);
}

void UI_Gameplay::UpdatePlayerReadyPicture(net::PlayerRef playerRef) {
  PlayerObject* player = PlayerRegistry::GetPlayer(playerRef);
  if (!player) return;
  const int i = player->Index;
  // The negative test comes before the cast, as -1 turned into size_t would be a huge index.
  if (i < 0 || i >= static_cast<int>(playerAvatars.size()) ||
      !playerAvatars[static_cast<size_t>(i)])
    return;
  PlayerPictureUI& picture = *playerAvatars[static_cast<size_t>(i)];
  SetActive(&picture.GetObject(), true);
  picture.ConfigCard(player->AvatarIndex, false, false, i);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::Selection);
}

void UI_Gameplay::OnInLevelStateChanged(InLevelState state) {
  if (factTypeWriter && factTypeWriter->text) {
    factTypeWriter->text->text = "";
    factTypeWriter->SetHidden();
  }
  // Drops a delayed fact or button still waiting from the previous state; otherwise leaving
  // ResultDisplay early would let them pop up over the next question.
  StopAllRoutines();
  switch (state) {
    case InLevelState::LevelStart:
    case InLevelState::QuestionDisplay:
      ResetFactUI();
      break;
    case InLevelState::Answering:
    case InLevelState::LevelEnd:
      break;
    case InLevelState::ResultDisplay:
      // Both delays count from this moment, so by default the fact slides in at 0.6 s and the
      // button follows at 1.2 s.
      StartRoutine(ShowFactLater());
      StartRoutine(ShowButtonLater());
      break;
    case InLevelState::NextQuestion:
      ShowOrHideQuestionFactUI(false);
      SetActive(nextQuestionButtonUIHolder, false);
      break;
  }
}

engine::Routine UI_Gameplay::ShowFactLater() {
  co_await engine::WaitSeconds(factShowDelay);
  ShowOrHideQuestionFactUI(true);
  const Question* question = gameLogic ? gameLogic->GetCurrentQuestion() : nullptr;
  if (!factTypeWriter || !factTypeWriter->text || !question) co_return;
  // The text has to be in place before CharacterCount is read, since the typing speed is worked
  // out from this fact's length.
  factTypeWriter->text->text = question->fact;
  factTypeWriter->StartTyping(
      QuestionUI::TypingSpeed(factTypeWriter->text->CharacterCount(), kFactTypingSeconds));
}

engine::Routine UI_Gameplay::ShowButtonLater() {
  co_await engine::WaitSeconds(nextQuestionButtonShowDelay);
  if (continueByUserConsentUI) continueByUserConsentUI->ResetChecks();
  if (nextQuestionButton) nextQuestionButton->SetInteractable(true);
  SetActive(nextQuestionButtonUIHolder, true);
}

// Leavers pile up in left_ so that an earlier one does not return when the strip is rebuilt: with
// humans A, B and C, A leaving gives B and C, and B leaving after that gives C alone. A none
// reference adds nobody and just rebuilds.
void UI_Gameplay::ConfigConsent(net::PlayerRef without) {
  if (!continueByUserConsentUI || !gameLogic) return;
  if (!without.IsNone()) left_.push_back(without);
  std::vector<const InGameUserDataContainer*> humans;
  for (const InGameUserDataContainer* record : gameLogic->allPlayerInGameData)
    if (record && !record->isAi &&
        std::find(left_.begin(), left_.end(), record->playerRef) == left_.end())
      humans.push_back(record);
  continueByUserConsentUI->ConfigPictures(humans);
}

void UI_Gameplay::OnConfigDone() {
  left_.clear();
  ConfigConsent(net::PlayerRef());
}

void UI_Gameplay::OnPlayerClickedContinue(net::PlayerRef player) {
  if (!continueByUserConsentUI || !gameLogic) return;
  for (const InGameUserDataContainer* record : gameLogic->allPlayerInGameData)
    if (record && record->playerRef == player) {
      continueByUserConsentUI->UserChecked(record);
      return;
    }
}

void UI_Gameplay::OnPlayerLeft(int seat) {
  if (!gameLogic) return;
  // The leaving seat's record.
  const InGameUserDataContainer* record = gameLogic->RecordOfSeat(seat);
  // A seat without a record yields a none reference, which adds nobody to the leavers.
  ConfigConsent(record ? record->playerRef : net::PlayerRef());
}

}  // namespace game::ClosestAnswer

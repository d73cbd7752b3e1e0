/*
 * Drives the paged level panel and its slot buttons. Opening it, selecting a level, tapping a slot
 * or turning a page all lead to an OpenPage routine, which slides the holder if a direction is
 * given and ends in FillPage. FillPage alone sets currentPage and derives each slot's level and
 * look from the page, the progress and the selection. The panel opens only in the Game phase and
 * closes itself when the phase becomes Menu or Lobby.
 */
#include "ui/lobby/ui_level_selection.h"

#include <algorithm>
#include <string>

#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/lobby_session.h"

namespace game {

bool Ui_LevelButton::ConfigButton(LevelButtonPlayedState state, int levelNumber) {
  // All four looks are hidden first, so at most one is visible afterwards. An unknown state leaves
  // them all hidden and the number unchanged.
  for (engine::SceneObject* go : {selectedGo, playedGo, unplayedGo, PlayableButNotCompletedLevelGo})
    if (go) go->SetActive(false);
  engine::SceneObject* shown = nullptr;
  switch (state) {
    case LevelButtonPlayedState::Played:
      shown = playedGo;
      break;
    case LevelButtonPlayedState::UnPlayed:
      shown = unplayedGo;
      break;
    case LevelButtonPlayedState::Selected:
      shown = selectedGo;
      break;
    case LevelButtonPlayedState::PlayableButNotCompleted:
      shown = PlayableButNotCompletedLevelGo;
      break;
    default:
      engine::LogError("Argument out of range: buttonState " +
                       std::to_string(static_cast<int>(state)));
      return false;
  }
  if (shown) shown->SetActive(true);
  if (levelText) levelText->text = std::to_string(levelNumber);
  return true;
}

void Ui_LevelButton::OnClickLevel() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  if (manager) manager->OnClickLevel(index);
}

// --- Panel

void Ui_LevelSelection::Start() {
  started_ = true;
  // The enable that came before Start returned early, so the subscription is made here.
  OnEnable();
}

void Ui_LevelSelection::OnEnable() {
  if (!started_) return;
  phase_.Subscribe("Ui_LevelSelection", [this](GamePhase phase) {
    if (phase == GamePhase::Menu || phase == GamePhase::Lobby) CloseLevelSelectionUI();
  });
}

void Ui_LevelSelection::OnDisable() {
  phase_.Unsubscribe();
}

void Ui_LevelSelection::Haptic() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

// Index of the last page, counted from 0. With 16 per page, 32 levels give 31 / 16 = 1 and 33
// levels give 32 / 16 = 2. The outer max covers an empty game, where the dividend is -1.
int Ui_LevelSelection::LastPage() const {
  const int perPage = std::max(1, levelAmountInOnePage);
  return std::max(0, (totalLevelAmount - 1) / perPage);
}

void Ui_LevelSelection::OpenLevelSelectionUI(int lobbyProgressIndex, int selectedLevelIndex,
                                             ViewerType viewerType) {
  if (CurrentPhase() != GamePhase::Game) return;
  isOpen = true;
  // Must come before SetLevelSelected: Configure points the selection at the progress level, and
  // the requested level then replaces it.
  Configure(lobbyProgressIndex, viewerType);
  SetLevelSelected(selectedLevelIndex);
  if (holder) holder->SetActive(true);
}

void Ui_LevelSelection::CloseLevelSelectionUI() {
  if (holder) holder->SetActive(false);
  isOpen = false;
}

void Ui_LevelSelection::Configure(int lobbyProgressIndex, ViewerType viewer) {
  currentViewer = viewer;
  lastCompletedLevel = lobbyProgressIndex;
  // The inner max keeps the upper bound at 0 when there are no levels, since std::clamp needs a
  // lower bound no greater than the upper one.
  currentSelectedLevel = std::clamp(lastCompletedLevel, 0, std::max(0, totalLevelAmount - 1));
  if (chooseALevelText) chooseALevelText->SetActive(viewer == ViewerType::Host);
  if (hostIsChoosingLevelText) hostIsChoosingLevelText->SetActive(viewer == ViewerType::Client);
  RestartPage(currentSelectedLevel / std::max(1, levelAmountInOnePage), MoveDirection::noMove);
}

// The label reads "Restart" only when the level is the one the lobby already has selected and the
// phase is not Lobby.
void Ui_LevelSelection::SetLevelSelected(int level) {
  LobbyInfo* lobby = LobbyInfo::I();
  const bool replay = lobby && lobby->IsValid() &&
                      level == lobby->currentSelectedLevelIndex.Get() &&
                      CurrentPhase() != GamePhase::Lobby;
  if (playText) playText->text = replay ? "Restart" : "Play";
  currentSelectedLevel = level;
  RestartPage(level / std::max(1, levelAmountInOnePage), MoveDirection::noMove);
}

void Ui_LevelSelection::OnClickLevel(int globalIndex) {
  // The progress value itself is still allowed, as it is the next level to play: with progress 5,
  // levels 0 to 5 can be picked and 6 is refused.
  if (currentViewer == ViewerType::Client || globalIndex > lastCompletedLevel) return;
  currentSelectedLevel = std::clamp(globalIndex, 0, std::max(0, totalLevelAmount - 1));
  // A tap's page routine runs beside one already running.
  pageRoutine_ = StartRoutine(
      OpenPage(currentSelectedLevel / std::max(1, levelAmountInOnePage), MoveDirection::noMove));
}

void Ui_LevelSelection::OnClickNextPage() {
  Haptic();
  // The target is not checked here; FillPage clamps it, so on the last page the slide runs and the
  // same page is filled again.
  RestartPage(currentPage + 1, MoveDirection::RightToLeft);
}

void Ui_LevelSelection::OnClickPreviousPage() {
  Haptic();
  RestartPage(currentPage - 1, MoveDirection::LeftToRight);
}

void Ui_LevelSelection::OnClickPlay() {
  Haptic();
}

// Replaces the page routine in progress. One stopped during its wait has not reached FillPage, so
// currentPage still holds the earlier page: two quick taps on next from page 0 lead to page 1.
void Ui_LevelSelection::RestartPage(int targetPage, MoveDirection direction) {
  if (pageRoutine_ && IsRoutineRunning(pageRoutine_)) StopRoutine(pageRoutine_);
  pageRoutine_ = StartRoutine(OpenPage(targetPage, direction));
}

engine::Routine Ui_LevelSelection::OpenPage(int targetPage, MoveDirection direction) {
  Haptic();
  slide_.Kill();
  fade_.Kill();
  if (direction != MoveDirection::noMove && levelsHolder) {
    const bool rightToLeft = direction == MoveDirection::RightToLeft;
    // For the next page the old buttons leave to the left and the new ones enter from the right;
    // the previous page mirrors this.
    engine::ui::RectTransform* out = rightToLeft ? leftPos : rightPos;
    engine::ui::RectTransform* in = rightToLeft ? rightPos : leftPos;
    if (out)
      slide_ = engine::ui::TweenAnchorPosX(*levelsHolder, out->AnchoredPosition().x, animTime)
                   .SetEase(moveTween);
    if (cvGroup) fade_ = engine::ui::TweenAlpha(*cvGroup, 0, animTime).SetEase(moveTween);
    {
      // Waits as long as the outward tweens last, so the holder jumps to the other side once it
      // has faded out.
      engine::WaitFor wait = engine::WaitSeconds(animTime);
      co_await wait;
    }
    if (in) levelsHolder->SetAnchoredPositionX(in->AnchoredPosition().x);
    if (midPos)
      slide_ = engine::ui::TweenAnchorPosX(*levelsHolder, midPos->AnchoredPosition().x, animTime)
                   .SetEase(moveTween);
    if (cvGroup) fade_ = engine::ui::TweenAlpha(*cvGroup, 1, animTime).SetEase(moveTween);
  }
  // Not delayed until the inward slide ends: the buttons change at its start, while the group is
  // still faded out. Without a direction this is the only step.
  FillPage(targetPage);
}

void Ui_LevelSelection::FillPage(int targetPage) {
  currentPage = std::clamp(targetPage, 0, LastPage());
  const int perPage = std::max(1, levelAmountInOnePage);
  // Last level drawn as played. With progress 5 it is 4, so levels 0 to 4 are played, 5 is
  // playable and 6 onwards are unplayed.
  const int completed = std::min(lastCompletedLevel - 1, totalLevelAmount - 1);
  for (size_t i = 0; i < levelButtons.size(); ++i) {
    Ui_LevelButton* button = levelButtons[i];
    if (!button) continue;
    // Slot 3 of page 1 with 16 per page is level 19, labelled 20. With 40 levels, page 2 starts at
    // 32 and its slots from 8 on are hidden.
    const int level = currentPage * perPage + static_cast<int>(i);
    const bool shown = level >= 0 && level < totalLevelAmount;
    button->GetObject().SetActive(shown);
    if (!shown) continue;
    LevelButtonPlayedState state = LevelButtonPlayedState::UnPlayed;
    // Tested first, so the selected look wins over played or playable.
    if (level == currentSelectedLevel)
      state = LevelButtonPlayedState::Selected;
    else if (level <= completed)
      state = LevelButtonPlayedState::Played;
    else if (level == completed + 1)
      state = LevelButtonPlayedState::PlayableButNotCompleted;
    button->ConfigButton(state, level + 1);
    button->index = level;
  }
  if (playButton) playButton->SetActive(currentViewer == ViewerType::Host);
}

}  // namespace game

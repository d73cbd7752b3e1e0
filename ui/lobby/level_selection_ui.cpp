/*
 * Shows which levels of a theme are played, next or locked, and which one is selected.
 * UpdateLevelProgressionUI sets up the buttons from the progress it is given, and SetLevelSelected
 * afterwards moves only the mark. A tap doesn't change the button: it goes out as a lobby RPC.
 * Open and Close switch the holder and headings and leave the buttons as they are.
 */
#include "ui/lobby/level_selection_ui.h"

#include <algorithm>
#include <string>

#include "core/room/lobby_info.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/lobby/lobby_session.h"

namespace game::GameSettings {

void LevelButton::Init(ButtonState state) {
  _buttonState = state;
  for (size_t i = 0; i < stateVisuals.size(); ++i)
    if (stateVisuals[i])
      stateVisuals[i]->SetEnabled(static_cast<int>(i) == static_cast<int>(state));
  if (levelIndexText) levelIndexText->text = std::to_string(levelIndex + 1);
}

// Init picks the state's image through its enabled flag, while this hides the images through their
// objects' active flag. The two don't overwrite each other, so removing the mark brings back the
// right state image without looking up the state.
void LevelButton::SetLevelSelected(bool selected) {
  isLevelSelected = selected;
  if (selectedVisual) selectedVisual->SetActive(selected);
  for (engine::ui::Image* visual : stateVisuals)
    if (visual) visual->GetObject().SetActive(!selected);
}

void LevelButton::OnClickedButton() {
  if (_buttonState == ButtonState::Locked) return;
  if (!IsSessionHost()) return;
  if (LobbyInfo* lobby = LobbyInfo::I()) lobby->RPC_SelectedLevelOnUI(levelIndex);
}

// With 10 levels, progress 3 and selectPioneerLevel set, levels 0 to 2 become Played, 3 is
// unlocked and marked, 4 to 9 are Locked and buttons from 10 on are hidden. At progress 10 no
// button equals the progress, so the block after the loop marks button 9.
void LevelSelectionUI::UpdateLevelProgressionUI(int levelCount, int progress,
                                                bool selectPioneerLevel, int selectedLevel) {
  using S = LevelButton::ButtonState;
  const int count = std::clamp(levelCount, 0, kMaxButtons);
  shown_ = std::min(count, static_cast<int>(levelButtons.size()));
  for (size_t i = 0; i < levelButtons.size(); ++i) {
    LevelButton* button = levelButtons[i];
    if (!button) continue;
    button->levelSelectionUI = this;
    button->SetLevelSelected(false);
    if (static_cast<int>(i) >= count) {
      button->GetObject().SetActive(false);
      continue;
    }
    button->GetObject().SetActive(true);
    const int level = button->levelIndex;
    if (level < progress) {
      button->Init(S::Played);
      button->SetLevelSelected(!selectPioneerLevel && level == selectedLevel);
    } else if (level == progress) {
      button->Init(S::UnlockedButNotPlayed);
      button->SetLevelSelected(selectPioneerLevel || level == selectedLevel);
    } else {
      button->Init(S::Locked);
      // A locked level can carry the mark when it is the given selection; being locked only stops
      // taps.
      button->SetLevelSelected(!selectPioneerLevel && level == selectedLevel);
    }
  }
  // Everything played: the last level is offered.
  if (progress >= count && levelCount > 0 && selectPioneerLevel &&
      count - 1 < static_cast<int>(levelButtons.size()))
    if (LevelButton* last = levelButtons[static_cast<size_t>(count - 1)])
      last->SetLevelSelected(true);
}

bool LevelSelectionUI::SetLevelSelected(int levelIndex) {
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levelButtons.size())) return false;
  // Compares positions rather than levelIndex, which relies on the two being equal.
  for (size_t i = 0; i < levelButtons.size(); ++i)
    if (levelButtons[i]) levelButtons[i]->SetLevelSelected(static_cast<int>(i) == levelIndex);
  return true;
}

void LevelSelectionUI::Open(bool isHost, const std::string& themeName) {
  if (holder) holder->SetActive(true);
  if (topTextHost) topTextHost->SetActive(isHost);
  if (topTextClient) topTextClient->SetActive(!isHost);
  if (themeNameText) themeNameText->text = themeName;
}

void LevelSelectionUI::Close() {
  if (holder) holder->SetActive(false);
}

}  // namespace game::GameSettings

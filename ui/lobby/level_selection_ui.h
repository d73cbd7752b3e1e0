#pragma once

#include <vector>

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game::GameSettings {

class LevelSelectionUI;

// One level choice of the game-settings popup: played, next to play or locked, from the host's
// stored progress. Only the host's taps on buttons that are not locked count.
class LevelButton : public engine::Component {
 public:
  enum class ButtonState : int { Played = 0, UnlockedButNotPlayed = 1, Locked = 2 };

  // Equal to the button's position.
  int levelIndex = 0;
  ButtonState _buttonState = ButtonState::Locked;
  bool isLevelSelected = false;
  engine::SceneObject* selectedVisual = nullptr;
  // One per ButtonState, in order.
  std::vector<engine::ui::Image*> stateVisuals;
  engine::ui::Text* levelIndexText = nullptr;
  LevelSelectionUI* levelSelectionUI = nullptr;

  void Init(ButtonState state);
  void SetLevelSelected(bool selected);
  void OnClickedButton();
};

// The popup's level step: up to 16 level buttons, the instruction line for the host or for the
// clients and the theme's name.
class LevelSelectionUI : public engine::Component {
 public:
  static constexpr int kMaxButtons = 16;

  // Position = level index.
  std::vector<LevelButton*> levelButtons;
  engine::SceneObject* holder = nullptr;
  engine::SceneObject* topTextHost = nullptr;
  engine::SceneObject* topTextClient = nullptr;
  engine::ui::Text* themeNameText = nullptr;

  // Levels below `progress` are played, `progress` is next, the rest locked. With
  // `selectPioneerLevel` the next level (or, all played, the last one) is marked; otherwise
  // `selectedLevel`.
  void UpdateLevelProgressionUI(int levelCount, int progress, bool selectPioneerLevel,
                                int selectedLevel);
  // Marks the button at `levelIndex` and unmarks the others; false outside the shown buttons.
  bool SetLevelSelected(int levelIndex);
  void Open(bool isHost, const std::string& themeName);
  void Close();
  // Buttons shown by the last update.
  int ShownCount() const { return shown_; }

 private:
  int shown_ = 0;
};

}  // namespace game::GameSettings

#pragma once

#include "core/app/phase_subscription.h"
#include "core/room/screen_hooks.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/tween.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Text;
}

namespace game {

class GameData;
class ThemeSelectionUI;
namespace GameSettings {
class LevelSelectionUI;
}

enum class GameSettingsPopUpState : int { ThemeSelection = 0, LevelSelection = 1 };

// One game's settings popup, shown in step on every peer: the theme step, then for level-based
// games the level step. Only the host operates it; each of its actions reaches every peer as a
// lobby RPC whose body calls the operations below. It also keeps the stored per-theme progress.
class GameSettingsPopUp : public engine::Component, public IGameSettingsPopUp {
 public:
  // Raised when any popup's state changes.
  static engine::Event<GameSettingsPopUpState>& OnGameSettingsStateChanged();

  GameData* gameData = nullptr;
  ThemeSelectionUI* themeSelection = nullptr;
  GameSettings::LevelSelectionUI* uiLevelSelection = nullptr;
  engine::SceneObject* holder = nullptr;
  engine::SceneObject* startGameButton = nullptr;
  engine::SceneObject* backButton = nullptr;
  engine::ui::Text* navigationButtonText = nullptr;
  engine::ui::Text* gameNameText = nullptr;
  bool isBackButtonExitGame = false;

  GameSettingsPopUpState currentState() const { return _currentState; }

  void OpenPopUp(bool isBackButtonExitGame, bool isHost);
  void ClosePopUp();

  // IGameSettingsPopUp, run by the lobby's RPC bodies on every peer.
  void UpdateLevelProgressionUI(int progress, bool selectPioneerLevel) override;
  void BackInvoked() override;
  void SetLevelSelected(int levelIndex) override;
  void SetThemeSelected(int themeIndex) override;
  void HandleNavigationButton() override;

  // Buttons.
  void Host_OnClickedNavigationButton();
  void Host_OnClickedBackButton();
  void Client_OnClickedBackButton();

  // Stored progress of the selected theme: the first level not completed yet.
  void SaveCurrentThemeProgression(int progression);
  int GetCurrentThemeProgression() const;
  static std::string ThemeProgressKey(const GameData& game, int themeIndex);

  // The theme the popup shows, or -1 when the game has no such theme.
  int SelectedTheme() const;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetState(GameSettingsPopUpState state);
  void StartGame();
  void LeaveGame();
  int LevelCountOf(int themeIndex) const;
  void OnAnyStateChanged(GameSettingsPopUpState state);

  GameSettingsPopUpState _currentState = GameSettingsPopUpState::ThemeSelection;
  engine::Tween nameTween_;
  bool started_ = false;
  bool subscribed_ = false;
};

}  // namespace game

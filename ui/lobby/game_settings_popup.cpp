/*
 * Runs the popup of one game through its two steps, theme and then level, and starts the game or
 * changes the level of the running one. The host's buttons only send an RPC; the steps themselves
 * are in HandleNavigationButton and BackInvoked, which check the role before they write to the
 * lobby. The lobby's selected indices hold what is being chosen and its playing indices what is
 * running, and the two are copied into each other on start and on back. Indices passed in are
 * checked against the catalogue before use. Step changes go through SetState, which tells every
 * subscribed popup of the App.
 */
#include "ui/lobby/game_settings_popup.h"

#include <algorithm>
#include <string>

#include "core/app/game_data.h"
#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/room/event_manager.h"
#include "core/room/game_controller.h"
#include "core/room/game_loader.h"
#include "core/room/level_progress.h"
#include "core/room/lobby_info.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/game_settings_popup_manager.h"
#include "ui/lobby/level_selection_ui.h"
#include "ui/lobby/lobby_session.h"
#include "ui/lobby/theme_selection_ui.h"

namespace game {

namespace {

// Kept in the App's state, so all popups of one App share the event and two Apps in a process stay
// apart.
struct PopUpEvents {
  engine::Event<GameSettingsPopUpState> stateChanged;
};

// Only logs; the caller has to drop the index itself.
void Refuse(const char* what, int value) {
  engine::LogWarning(
      engine::text::Format("[GameSettingsPopUp] {0} {1} is not in the catalogue", what, value));
}

void RaiseLevelSelectionEvent(LevelSelectionEvent e) {
  if (EventManager* hub = EventManager::I()) hub->InvokeLevelSelectionEvent(e);
}

}  // namespace

engine::Event<GameSettingsPopUpState>& GameSettingsPopUp::OnGameSettingsStateChanged() {
  return engine::App::Current().State<PopUpEvents>().stateChanged;
}

// --- Lifecycle

void GameSettingsPopUp::Start() {
  // The flag must be set first, because OnEnable does nothing while it is false.
  started_ = true;
  OnEnable();
}

void GameSettingsPopUp::OnEnable() {
  // subscribed_ keeps a repeated call from adding the listener twice, which would run the tween
  // handler twice for each change.
  if (!started_ || subscribed_) return;
  subscribed_ = true;
  OnGameSettingsStateChanged().Add(this,
                                   [this](GameSettingsPopUpState s) { OnAnyStateChanged(s); });
}

void GameSettingsPopUp::OnDisable() {
  if (subscribed_) OnGameSettingsStateChanged().RemoveAll(this);
  subscribed_ = false;
  nameTween_.Kill();
}

void GameSettingsPopUp::OnAnyStateChanged(GameSettingsPopUpState state) {
  // Two tweens on the same rect would fight over its scale, so the running one ends before the
  // next begins. The event is shared, so this also runs when another popup changes step.
  nameTween_.Kill();
  if (!gameNameText) return;
  if (auto* rect = gameNameText->GetRectTransform())
    nameTween_ = engine::ui::TweenScale(
                     *rect, state == GameSettingsPopUpState::LevelSelection ? 0.9f : 1.0f, 0.4f)
                     .SetEase(engine::Ease::OutBack);
}

void GameSettingsPopUp::SetState(GameSettingsPopUpState state) {
  // Setting the current state again raises no event, so reopening a popup that is already on the
  // theme step is silent.
  if (state == _currentState) return;
  _currentState = state;
  OnGameSettingsStateChanged().Invoke(state);
}

// --- Indices the room sends, checked against the catalogue

int GameSettingsPopUp::LevelCountOf(int themeIndex) const {
  // A missing catalogue entry, a bad index and a negative levelCount all come back as 0, so
  // callers can use the result as an upper bound without checks of their own.
  if (!gameData || themeIndex < 0 || themeIndex >= static_cast<int>(gameData->GameThemes.size()))
    return 0;
  return std::max(0, gameData->GameThemes[static_cast<size_t>(themeIndex)].levelCount);
}

int GameSettingsPopUp::SelectedTheme() const {
  const int themes = gameData ? static_cast<int>(gameData->GameThemes.size()) : 0;
  // The theme panel's own selection comes first and the room's index is the fallback. The fallback
  // is checked against the same range, so the result is either a usable index or -1.
  int theme = themeSelection ? themeSelection->SelectedTheme() : -1;
  if (theme < 0 || theme >= themes) {
    LobbyInfo* lobby = LobbyInfo::I();
    theme = lobby && lobby->IsValid() ? lobby->currentSelectedThemeIndex.Get() : -1;
  }
  return theme >= 0 && theme < themes ? theme : -1;
}

// --- Open and close

void GameSettingsPopUp::OpenPopUp(bool backButtonExitsGame, bool isHost) {
  isBackButtonExitGame = backButtonExitsGame;
  GetApp().GetScreen().orientation = engine::ScreenOrientation::Portrait;
  SetState(GameSettingsPopUpState::ThemeSelection);
  if (startGameButton) startGameButton->SetActive(isHost);
  // A client in the Lobby gets no back button; during a game it does, as its way to leave.
  if (backButton) backButton->SetActive(isHost || CurrentPhase() != GamePhase::Lobby);
  LobbyInfo* lobby = LobbyInfo::I();
  const bool room = lobby && lobby->IsValid();
  int theme = room ? lobby->currentSelectedThemeIndex.Get() : 0;
  const int themes = gameData ? static_cast<int>(gameData->GameThemes.size()) : 0;
  if (theme < 0 || theme >= themes) {
    Refuse("theme", theme);
    // The popup still opens, but with -1 in place of an index that would reach past the theme
    // list.
    theme = -1;
  }
  if (themeSelection && gameData) themeSelection->Open(gameData->GameThemes, theme, isHost);
  if (uiLevelSelection) {
    // The room's level is handed over before the level step closes, so it is already known when
    // that step opens.
    if (room) uiLevelSelection->SetLevelSelected(lobby->currentSelectedLevelIndex);
    uiLevelSelection->Close();
  }
  // A theme-based game has a single step, so its button starts the game straight away.
  if (navigationButtonText)
    navigationButtonText->text =
        gameData && gameData->gameSettingsType == GameSettingsType::ThemeBased ? "Start Game"
                                                                               : "Next";
  if (gameNameText && gameData) gameNameText->text = gameData->GameName;
  if (holder) holder->SetActive(true);
}

void GameSettingsPopUp::ClosePopUp() {
  if (holder) holder->SetActive(false);
}

// --- Steps

void GameSettingsPopUp::SetThemeSelected(int themeIndex) {
  if (!gameData || themeIndex < 0 || themeIndex >= static_cast<int>(gameData->GameThemes.size())) {
    Refuse("theme", themeIndex);
    return;
  }
  if (themeSelection) themeSelection->SetThemeSelected(themeIndex);
}

void GameSettingsPopUp::SetLevelSelected(int levelIndex) {
  // Bounded by the theme's levels and by the number of buttons, so an accepted index has both a
  // level and a button. With 10 levels and enough buttons, 9 is the last one accepted.
  const int levels =
      std::min(LevelCountOf(SelectedTheme()), GameSettings::LevelSelectionUI::kMaxButtons);
  if (levelIndex < 0 || levelIndex >= levels) {
    Refuse("level", levelIndex);
    return;
  }
  if (uiLevelSelection) uiLevelSelection->SetLevelSelected(levelIndex);
}

void GameSettingsPopUp::UpdateLevelProgressionUI(int progress, bool selectPioneerLevel) {
  if (!uiLevelSelection) return;
  LobbyInfo* lobby = LobbyInfo::I();
  // Without the pioneer level the host marks the level being played; that one has been stable
  // for long, while the selected index the host set with this call may still be on its way.
  int selected = -1;
  if (lobby && lobby->IsValid())
    selected = selectPioneerLevel ? lobby->currentSelectedLevelIndex.Get()
                                  : lobby->currentPlayingLevelIndex.Get();
  uiLevelSelection->UpdateLevelProgressionUI(LevelCountOf(SelectedTheme()), progress,
                                             selectPioneerLevel, selected);
}

void GameSettingsPopUp::HandleNavigationButton() {
  if (!gameData) return;
  // On the level step the choice is complete, whatever the settings type, so the switch below
  // handles the theme step only.
  if (_currentState == GameSettingsPopUpState::LevelSelection) {
    StartGame();
    return;
  }
  switch (gameData->gameSettingsType) {
    case GameSettingsType::ThemeBased:
      RaiseLevelSelectionEvent(LevelSelectionEvent::SelectionMade);
      StartGame();
      return;
    case GameSettingsType::None:
      return;
    case GameSettingsType::LevelBased:
      break;
  }
  SetState(GameSettingsPopUpState::LevelSelection);
  if (navigationButtonText) navigationButtonText->text = "Start Game";
  if (themeSelection) themeSelection->Close();
  // The theme panel is closed by now; if it no longer holds a valid index, SelectedTheme falls
  // back to the room's.
  const int theme = SelectedTheme();
  const bool host = IsSessionHost();
  LobbyInfo* lobby = LobbyInfo::I();
  if (host && lobby && lobby->IsValid()) {
    const int progress = GetCurrentThemeProgression();
    const int levels = LevelCountOf(theme);
    // The first level not yet completed, or the last one when all are done: with 10 levels,
    // progress 3 gives 3 and progress 10 gives 9. A theme without levels gives 0.
    const int pioneer = std::clamp(progress, 0, std::max(0, levels - 1));
    bool selectPioneerLevel = true;
    if (CurrentPhase() == GamePhase::Lobby) {
      lobby->currentSelectedLevelIndex = pioneer;
    } else if (lobby->currentPlayingThemeIndex.Get() == lobby->currentSelectedThemeIndex.Get()) {
      lobby->currentSelectedLevelIndex = lobby->currentPlayingLevelIndex.Get();
      selectPioneerLevel = false;
    } else {
      lobby->currentSelectedLevelIndex = pioneer;
    }
    // Progress comes from the host device's preferences, which clients can't read, so it travels
    // with the call.
    lobby->RPC_OnHostOpenedLevelSelectionUI(progress, selectPioneerLevel);
  }
  if (uiLevelSelection)
    uiLevelSelection->Open(
        host, theme >= 0 ? gameData->GameThemes[static_cast<size_t>(theme)].themeName : "");
}

// Has two paths. During a game each peer that runs this loads the new level itself from the room's
// indices; from another phase only the host acts, and it starts the game through the lobby. On
// both, only the host writes the playing indices, and the popups close at the end.
void GameSettingsPopUp::StartGame() {
  GameSettingsPopUpManager* manager = GameSettingsPopUpManager::I();
  LobbyInfo* lobby = LobbyInfo::I();
  const bool host = IsSessionHost() && lobby && lobby->IsValid();
  if (CurrentPhase() == GamePhase::Game) {
    GameLoader* loader = GameLoader::Instance();
    GameController* controller = loader ? loader->currentGameController : nullptr;
    const int theme = lobby && lobby->IsValid() ? lobby->currentSelectedThemeIndex.Get() : -1;
    const int level = lobby && lobby->IsValid() ? lobby->currentSelectedLevelIndex.Get() : -1;
    const bool levelBased = gameData && gameData->gameSettingsType == GameSettingsType::LevelBased;
    // The checks are chained so that the controller gets only a theme and level that passed. The
    // upper bound on the level applies to level-based games alone: a theme-based game with
    // levelCount 0 still loads level 0.
    if (theme < 0 || theme >= static_cast<int>(gameData ? gameData->GameThemes.size() : 0))
      Refuse("theme", theme);
    else if (level < 0 || (levelBased && level >= LevelCountOf(theme)))
      Refuse("level", level);
    else if (controller)
      controller->LoadNewLevel(theme, level);
    if (host) {
      lobby->currentPlayingLevelIndex = lobby->currentSelectedLevelIndex.Get();
      lobby->currentPlayingThemeIndex = lobby->currentSelectedThemeIndex.Get();
    }
    if (manager) manager->ClosePopUps(true);
    return;
  }
  if (host) {
    if (IsLoadUnderWay()) {
      engine::LogInfo("[GameSettingsPopUp] Start ignored: a game is already loading");
    } else {
      if (MatchMaker* mm = MatchMaker::I()) mm->CloseMatchmakingBecauseGameStarted();
      lobby->HostStartedGame();
    }
    lobby->currentPlayingLevelIndex = lobby->currentSelectedLevelIndex.Get();
    lobby->currentPlayingThemeIndex = lobby->currentSelectedThemeIndex.Get();
  }
  if (manager) manager->ClosePopUps(false);
}

// --- Back

void GameSettingsPopUp::BackInvoked() {
  if (_currentState == GameSettingsPopUpState::LevelSelection) {
    if (uiLevelSelection) uiLevelSelection->Close();
    // Reopened with the theme chosen before, so going back one step loses nothing.
    if (themeSelection && gameData)
      themeSelection->Open(gameData->GameThemes, SelectedTheme(), IsSessionHost());
    SetState(GameSettingsPopUpState::ThemeSelection);
    // Only level-based games reach the level step, so the label is "Next" again without asking for
    // the type.
    if (navigationButtonText) navigationButtonText->text = "Next";
    engine::LogInfo("Back Invoked, Level Selection Closed, Theme Selection Opened");
    return;
  }
  engine::LogInfo("Back Invoked");
  RaiseLevelSelectionEvent(LevelSelectionEvent::ClosedWithoutSelection);
  if (GameSettingsPopUpManager* manager = GameSettingsPopUpManager::I()) manager->ClosePopUps(true);
  LobbyInfo* lobby = LobbyInfo::I();
  // Every peer that runs this closes its popups, but the room's indices are the host's to write.
  if (!IsSessionHost() || !lobby || !lobby->IsValid()) return;
  if (CurrentPhase() == GamePhase::Lobby) {
    lobby->currentPlayingThemeIndex = 0;
    lobby->currentSelectedThemeIndex = 0;
    lobby->currentPlayingLevelIndex = 0;
    lobby->currentSelectedLevelIndex = 0;
  } else {
    // Drops the abandoned choice: if theme 1, level 4 is running and the host had browsed to theme
    // 2, the selection returns to 1 and 4. In the Lobby nothing is running, so everything goes
    // back to 0.
    lobby->currentSelectedLevelIndex = lobby->currentPlayingLevelIndex.Get();
    lobby->currentSelectedThemeIndex = lobby->currentPlayingThemeIndex.Get();
  }
}

// Takes no step here; the RPC carries the press to the room, and HandleNavigationButton does the
// work.
void GameSettingsPopUp::Host_OnClickedNavigationButton() {
  if (!IsSessionHost()) return;
  if (LobbyInfo* lobby = LobbyInfo::I()) lobby->RPC_HostClickedNavigationButton();
}

void GameSettingsPopUp::Host_OnClickedBackButton() {
  // Back leaves the game only from the theme step, and only if the popup was opened that way; from
  // the level step it goes back one step through the room.
  if (!IsSessionHost() ||
      (_currentState == GameSettingsPopUpState::ThemeSelection && isBackButtonExitGame)) {
    LeaveGame();
    return;
  }
  engine::LogInfo("Host Clicked Back Button");
  if (LobbyInfo* lobby = LobbyInfo::I()) lobby->RPC_BackInvoked();
}

void GameSettingsPopUp::Client_OnClickedBackButton() {
  LeaveGame();
  if (GameSettingsPopUpManager* manager = GameSettingsPopUpManager::I()) manager->ClosePopUps(true);
}

// Uses the same path as the frame's leave button, so the panel's back override and confirmation
// apply here too. Without a panel nothing happens.
void GameSettingsPopUp::LeaveGame() {
  if (auto* panel = ScreenHook<IGamePanel>()) panel->OnClickReturn();
}

// --- Stored progress

std::string GameSettingsPopUp::ThemeProgressKey(const GameData& game, int themeIndex) {
  // The qualified name reaches the free function; unqualified, the call would find this member and
  // recurse. The parameter named game doesn't interfere, as a name before :: is looked up only
  // among namespaces and types.
  return game::ThemeProgressKey(game, themeIndex);
}

int GameSettingsPopUp::GetCurrentThemeProgression() const {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!gameData || !lobby || !lobby->IsValid()) return 0;
  // A theme with nothing stored counts as progress 0, the same as having no valid room.
  return GetApp().Prefs().GetInt(ThemeProgressKey(*gameData, lobby->currentSelectedThemeIndex), 0);
}

void GameSettingsPopUp::SaveCurrentThemeProgression(int progression) {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!gameData || !lobby || !lobby->IsValid()) return;
  const std::string key = ThemeProgressKey(*gameData, lobby->currentSelectedThemeIndex);
  engine::Preferences& prefs = GetApp().Prefs();
  // Stored progress only grows: with 5 stored, saving 3 or 5 changes nothing and skips the write,
  // so replaying an early level can't lock later ones.
  if (prefs.GetInt(key, 0) >= progression) return;
  prefs.SetInt(key, progression);
  prefs.Save();
}

}  // namespace game

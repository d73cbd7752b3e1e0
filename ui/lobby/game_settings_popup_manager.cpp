/*
 * Opens the settings popup of one game while closing the others, and closes them all when the
 * phase becomes menu or lobby. Opening by game index looks up the game data first and then joins
 * the pointer overload, which walks the list and records the match in currentOpenPopUp.
 * CurrentOpenPopUp hands that record to the room.
 */
#include "ui/lobby/game_settings_popup_manager.h"

#include "core/app/game_data.h"
#include "core/app/global_visual_settings.h"
#include "core/app/resources_manager.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "ui/lobby/game_settings_popup.h"
#include "ui/lobby/lobby_session.h"

namespace game {

GameSettingsPopUpManager* GameSettingsPopUpManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameSettingsPopUpManager>() : nullptr;
}

void GameSettingsPopUpManager::Awake() {
  GetApp().SetSingleton<GameSettingsPopUpManager>(this);
  GetApp().SetSingleton<IGameSettingsPopUps>(this);
}

// An OnEnable that comes before Start returns early, so the first subscription is made from here;
// later enables subscribe by themselves.
void GameSettingsPopUpManager::Start() {
  started_ = true;
  OnEnable();
}

void GameSettingsPopUpManager::OnEnable() {
  if (!started_) return;
  phase_.Subscribe("GameSettingsPopUpManager", [this](GamePhase phase) {
    if (phase == GamePhase::Menu || phase == GamePhase::Lobby) ClosePopUps(true);
  });
}

void GameSettingsPopUpManager::OnDisable() {
  phase_.Unsubscribe();
}

// With a null game nothing matches, so the whole list is closed and currentOpenPopUp stays null.
void GameSettingsPopUpManager::OpenGameSettingsPopUp(const GameData* game,
                                                     bool isBackButtonExitGame) {
  currentOpenPopUp = nullptr;
  const bool host = IsSessionHost();
  for (GameSettingsPopUp* popUp : gameSettingsPopUps) {
    if (!popUp) continue;
    if (game && popUp->gameData == game) {
      currentOpenPopUp = popUp;
      popUp->OpenPopUp(isBackButtonExitGame, host);
    } else {
      popUp->ClosePopUp();
    }
  }
}

void GameSettingsPopUpManager::OpenGameSettingsPopUp(int gameIndex, bool backButtonExit) {
  ResourcesManager* resources = ResourcesManager::I();
  OpenGameSettingsPopUp(resources ? resources->GetGameData(gameIndex) : nullptr, backButtonExit);
}

IGameSettingsPopUp* GameSettingsPopUpManager::CurrentOpenPopUp() {
  return currentOpenPopUp;
}

// The check on game keeps a null argument from matching a popup whose gameData is unset.
GameSettingsPopUp* GameSettingsPopUpManager::GetGamePopUpByGameData(const GameData* game) const {
  for (GameSettingsPopUp* popUp : gameSettingsPopUps)
    if (popUp && game && popUp->gameData == game) return popUp;
  return nullptr;
}

void GameSettingsPopUpManager::ClosePopUps(bool restoreOrientation) {
  // Only the host writes the lobby's flag; a client that gets here still closes its own popups.
  if (IsSessionHost())
    if (LobbyInfo* lobby = LobbyInfo::I(); lobby && lobby->IsValid())
      lobby->isAnyGameSettingsOpen = false;
  for (GameSettingsPopUp* popUp : gameSettingsPopUps)
    if (popUp) popUp->ClosePopUp();
  currentOpenPopUp = nullptr;
  if (!restoreOrientation) return;
  GlobalVisualSettings* visuals = GlobalVisualSettings::I();
  GetApp().GetScreen().orientation =
      visuals ? visuals->GetCurrentOrientation() : engine::ScreenOrientation::Portrait;
}

}  // namespace game

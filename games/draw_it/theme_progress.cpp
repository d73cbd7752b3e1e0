/*
 * Passes the drawing game's progress to the settings popup found for the currently selected game,
 * which does the storing.
 */
#include "games/draw_it/theme_progress.h"

#include "core/app/resources_manager.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "ui/lobby/game_settings_popup.h"
#include "ui/lobby/game_settings_popup_manager.h"

namespace game::DrawIt {

void SaveThemeProgress(engine::App&, int levelNumber) {
  LobbyInfo* lobby = LobbyInfo::I();
  ResourcesManager* resources = ResourcesManager::I();
  GameSettingsPopUpManager* popUps = GameSettingsPopUpManager::I();
  // Each of the three singletons may be null, and then the progress is silently dropped.
  if (!lobby || !resources || !popUps) return;
  const GameData* data = resources->GetGameData(lobby->currentSelectedGameIndex);
  if (GameSettingsPopUp* popUp = popUps->GetGamePopUpByGameData(data))
    popUp->SaveCurrentThemeProgression(levelNumber);
}

}  // namespace game::DrawIt

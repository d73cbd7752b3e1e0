#include "games/draw_it/theme_progress.h"

#include "core/app/resources_manager.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/preferences.h"
#include "engine/text.h"

namespace game::DrawIt {

void SaveThemeProgress(engine::App& app, int levelNumber) {
  LobbyInfo* lobby = LobbyInfo::I();
  ResourcesManager* resources = ResourcesManager::I();
  if (!lobby || !resources) return;
  const GameData* data = resources->GetGameData(lobby->currentSelectedGameIndex);
  if (!data) return;
  std::string key = engine::text::Format("{0}_Theme_{1}", data->GameLevelProgressKey,
                                         lobby->currentSelectedThemeIndex.Get());
  engine::Preferences& prefs = app.Prefs();
  if (prefs.GetInt(key, 0) >= levelNumber) return;
  prefs.SetInt(key, levelNumber);
  prefs.Save();
}

}  // namespace game::DrawIt

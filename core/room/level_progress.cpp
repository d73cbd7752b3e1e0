/*
 * Picks the host's step after a level and keeps each theme's best progress in the preferences,
 * under a key built from game and theme.
 */
#include "core/room/level_progress.h"

#include "core/app/game_data.h"
#include "core/app/resources_manager.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/text.h"

namespace game {

AfterLevelStep NextStepAfterLevel(int level, int contentLevels, int catalogueLevels) {
  const int next = level + 1;
  // The content limit is tested first and wins when both are reached. With 10 content and 5
  // catalogue levels, level 3 leads to level 4, level 4 opens the popup at 5, and level 9 ends the
  // theme.
  if (next >= contentLevels) return {AfterLevelStep::Kind::PopUpAtEnd, 0};
  if (next >= catalogueLevels) return {AfterLevelStep::Kind::PopUpAtLevelSelection, next};
  return {AfterLevelStep::Kind::NextLevel, next};
}

std::string ThemeProgressKey(const GameData& game, int themeIndex) {
  return engine::text::Format("{0}_Theme_{1}", game.GameLevelProgressKey, themeIndex);
}

void SaveLevelProgress(engine::App& app, int progress) {
  LobbyInfo* lobby = LobbyInfo::I();
  ResourcesManager* resources = ResourcesManager::I();
  if (!lobby || !lobby->IsValid() || !resources) return;
  const int gameIndex = lobby->currentSelectedGameIndex;
  const GameData* game = resources->GetGameData(gameIndex);
  if (!game) return;
  const int theme = lobby->currentSelectedThemeIndex;
  const std::string key = ThemeProgressKey(*game, theme);
  engine::Preferences& prefs = app.Prefs();
  // A missing key reads as 0, so 0 itself is not stored. With 5 stored, replaying an early level
  // that reports 2 changes nothing.
  if (prefs.GetInt(key, 0) >= progress) return;
  prefs.SetInt(key, progress);
  prefs.Save();
  engine::LogInfo(engine::text::Format("Saved level progress: {0} for theme {1} of game {2}",
                                       progress, theme, gameIndex));
}

}  // namespace game

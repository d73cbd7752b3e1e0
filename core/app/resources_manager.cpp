/*
 * Holds the ordered list of games and registers itself as the App's singleton on Awake, which is
 * how I() finds it. The same step fills in missing controller templates by game key.
 */
#include "core/app/resources_manager.h"

#include "core/app/game_catalogue.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/text.h"

namespace game {

ResourcesManager* ResourcesManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<ResourcesManager>() : nullptr;
}

ResourcesManager::ResourcesManager() : GameList(MakeGameCatalogue()) {}

ResourcesManager::ResourcesManager(std::vector<std::shared_ptr<GameData>> gameList)
    : GameList(std::move(gameList)) {}

void ResourcesManager::Awake() {
  GetApp().SetSingleton<ResourcesManager>(this);
  for (auto& data : GameList) {
    // Null entries are skipped, and a template that is already set is kept.
    if (!data || !data->gameControllerTemplate.empty()) continue;
    data->gameControllerTemplate = FindGameControllerTemplate(GetApp(), data->gameKey);
  }
}

// The catalogue keeps ownership. A null entry inside the range is returned as null without an
// error.
GameData* ResourcesManager::GetGameData(int index) const {
  if (index < 0 || index >= GameCount()) {
    engine::LogError(engine::text::Format(
        "[ResourcesManager] No game at index {0} (catalogue has {1})", index, GameCount()));
    return nullptr;
  }
  return GameList[static_cast<size_t>(index)].get();
}

std::string ResourcesManager::GetAIName(int index) const {
  return engine::text::Format("[Ai] {0}", index);
}

}  // namespace game

/*
 * Fills the boot and main scenes with their starting objects and then runs the builders other code
 * has added. The builder lists are kept in the App's state, so they outlast a scene and run again
 * at each build. A builder must be added before the build it should take part in.
 */
#include "core/app/app_scenes.h"

#include <vector>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/app/global_game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/app/placeholder_sounds.h"
#include "core/app/resources_manager.h"
#include "core/app/save_load.h"
#include "core/room/event_manager.h"
#include "engine/app.h"

namespace game {

namespace {

// The two lists need a type each, because State picks its data by type.
struct MainSceneBuilders {
  std::vector<std::function<void(engine::App&)>> builders;
};

struct BootSceneBuilders {
  std::vector<std::function<void(engine::App&)>> builders;
};

}  // namespace

void BuildBootScene(engine::App& app) {
  app.CreateObject("GlobalGameManager").AddComponent<GlobalGameManager>();
  // A copy, so a builder may add another one without upsetting this loop; the new one runs from
  // the next build on.
  auto builders = app.State<BootSceneBuilders>().builders;
  for (auto& build : builders) build(app);
}

void BuildMainScene(engine::App& app) {
  app.CreateObject("GameManager").AddComponent<GameManager>();
  app.CreateObject("EventManager").AddComponent<EventManager>();
  app.CreateObject("SaveLoad").AddComponent<SaveLoad>();
  app.CreateObject("AudioService")
      .AddComponent<Audio::AudioService>(Audio::PlaceholderSoundClips(app),
                                         Audio::PlaceholderLoopClips(app));
  app.CreateObject("ResourcesManager").AddComponent<ResourcesManager>();
  app.CreateObject("GlobalVisualSettings").AddComponent<GlobalVisualSettings>();
  // The session manager (MatchMaker) joins here through AddMainSceneBuilder.
  auto builders = app.State<MainSceneBuilders>().builders;
  // Runs last, so the builders find the core managers' objects already created.
  for (auto& build : builders) build(app);
}

void RegisterAppScenes(engine::App& app) {
  app.RegisterScene(kBootSceneIndex, "Boot", BuildBootScene);
  app.RegisterScene(kMainSceneIndex, "Main", BuildMainScene);
}

void AddMainSceneBuilder(engine::App& app, std::function<void(engine::App&)> builder) {
  // An empty function is left out, since calling it during the build would throw. The same builder
  // added twice runs twice.
  if (builder) app.State<MainSceneBuilders>().builders.push_back(std::move(builder));
}

void AddBootSceneBuilder(engine::App& app, std::function<void(engine::App&)> builder) {
  if (builder) app.State<BootSceneBuilders>().builders.push_back(std::move(builder));
}

}  // namespace game

/*
 * Prepares the app at launch: Awake sets the screen options and claims the singleton, then Start
 * initializes adverts and, in the boot scene, begins the timed move to the main scene.
 */
#include "core/app/global_game_manager.h"

#include "core/app/app_scenes.h"
#include "engine/app.h"
#include "engine/platform.h"

namespace game {

GlobalGameManager* GlobalGameManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GlobalGameManager>() : nullptr;
}

void GlobalGameManager::Awake() {
  if (I()) return;
  engine::App& app = GetApp();
  app.GetScreen().sleepTimeout = engine::Screen::kNeverSleep;
  app.GetScreen().targetFrameRate = kTargetFrameRate;
  app.SetSingleton<GlobalGameManager>(this);
}

void GlobalGameManager::Start() {
  GetApp().GetPlatform().Adverts().Initialize();
  // Opened directly in another scene, the app stays there, as no routine is started.
  if (GetApp().ActiveSceneIndex() == kBootSceneIndex) StartRoutine(LoadMainSceneAfterDelay());
}

engine::Routine GlobalGameManager::LoadMainSceneAfterDelay() {
  co_await engine::WaitSeconds(kBootDelaySeconds);
  GetApp().LoadScene(kMainSceneIndex);
}

}  // namespace game

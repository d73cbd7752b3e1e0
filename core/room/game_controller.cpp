/*
 * Runs the network life cycle shared by game controllers. Spawned publishes the controller to the
 * GameLoader, restores the orientation, configures a game that has not started and then calls the
 * OnNetworkSpawned hook. Despawned and OnDestroy both withdraw it from the loader. Other methods
 * apply a game's fog, shadows and client physics mode.
 */
#include "core/room/game_controller.h"

#include <string>

#include "core/app/global_visual_settings.h"
#include "core/app/render_pipeline_utility.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "engine/log.h"
#include "engine/render/light.h"
#include "net/network_runner.h"

namespace game {

const char* GameController::OrientationName(engine::ScreenOrientation orientation) {
  switch (orientation) {
    case engine::ScreenOrientation::Portrait:
      return "Portrait";
    case engine::ScreenOrientation::LandscapeLeft:
      return "LandscapeLeft";
    case engine::ScreenOrientation::LandscapeRight:
      return "LandscapeRight";
    case engine::ScreenOrientation::PortraitUpsideDown:
      return "PortraitUpsideDown";
  }
  return "Unknown";
}

// Both arguments are ignored; a new level only puts the orientation back.
void GameController::LoadNewLevel(int, int) {
  RestoreDefaultOrientation();
}

void GameController::RestoreDefaultOrientation() {
  engine::LogInfo(std::string("Restoring default orientation to: ") +
                  OrientationName(gameOrientation));
  PlayerObject* local = GetApp().Singleton<PlayerObject>();
  // Without a local player who is playing, the screen is left alone, though the line above is
  // logged either way.
  if (local && local->isPlaying) GetApp().GetScreen().orientation = gameOrientation;
}

void GameController::ApplySceneLook(const SceneLook& look) {
  engine::RenderSettings& settings = engine::GetRenderSettings(GetApp());
  // The optional colour doubles as the fog switch: without one, fog goes off and the old colour
  // stays, while the distances are written in both cases.
  settings.fog = look.fogColor.has_value();
  if (look.fogColor) settings.fogColor = *look.fogColor;
  settings.fogStartDistance = look.fogStartDistance;
  settings.fogEndDistance = look.fogEndDistance;
  // This setter checks the size, so 1000 would be refused with a warning and the former resolution
  // kept.
  Others::RenderPipelineUtility::MainLightShadowResolution(look.shadowResolution);
  if (GlobalVisualSettings* visuals = GlobalVisualSettings::I())
    visuals->ChangeShadowDistance(look.shadowDistance);
}

void GameController::SetClientPhysics(net::ClientPhysicsSimulation mode) {
  if (net::NetworkRunner* runner = Runner()) runner->ClientPhysics = mode;
}

void GameController::Spawned() {
  // Published first, so code run from HostConfigGame or OnNetworkSpawned can already find this
  // controller through the loader.
  if (GameLoader* loader = GetApp().Singleton<GameLoader>()) {
    loader->currentGameController = this;
    loader->currentGameNetworkObject = Object();
  }
  engine::LogInfo(std::string("Setting game orientation to: ") + OrientationName(gameOrientation) +
                  "from host config");
  RestoreDefaultOrientation();
  if (!isGameStarted) HostConfigGame();
  OnNetworkSpawned();
}

void GameController::Despawned(net::NetworkRunner* runner, bool hasState) {
  ForgetInLoader();
  OnNetworkDespawned(runner, hasState);
}

// Also when the object is destroyed without a despawn, so the loader keeps no dangling pointer.
void GameController::OnDestroy() {
  ForgetInLoader();
}

void GameController::ForgetInLoader() {
  GameLoader* loader = GetApp().Singleton<GameLoader>();
  // Clears only its own entry: if another controller has already taken the slot, that one stays.
  // This also makes a second call, from OnDestroy after Despawned, harmless.
  if (loader && loader->currentGameController == this) {
    loader->currentGameController = nullptr;
    loader->currentGameNetworkObject = nullptr;
  }
}

}  // namespace game

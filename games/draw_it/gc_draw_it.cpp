/*
 * Links the room's loading sequence to the drawing game's level flow. The host's configuration
 * initializes the flow manager, the finished countdown loads the level selected in the lobby, and
 * OnGameReady, called by GameLogic when its set-up is done, applies the scene look and the client
 * physics mode.
 */
#include "games/draw_it/gc_draw_it.h"

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "games/draw_it/game_flow_manager.h"
#include "net/network_runner.h"

namespace game::DrawIt {

void GC_DrawIt::HostConfigGame() {
  if (gameFlowManager) gameFlowManager->InitializeGame();
}

void GC_DrawIt::OnEverybodyLoadedGameAndCountdownFinished() {
  // The phase changes before the level is loaded, and it does so even when the lobby or the flow
  // manager is missing.
  if (auto* phases = GetApp().Singleton<GameManager>()) phases->ChangeGameState(GamePhase::Game);
  LobbyInfo* lobby = LobbyInfo::I();
  if (gameFlowManager && lobby)
    gameFlowManager->LoadLevel(lobby->currentSelectedThemeIndex, lobby->currentSelectedLevelIndex);
}

void GC_DrawIt::LoadNewLevel(int themeIndex, int levelIndex) {
  GameController::LoadNewLevel(themeIndex, levelIndex);
  if (gameFlowManager) gameFlowManager->OnNewLevelSelected(themeIndex, levelIndex);
}

void GC_DrawIt::OnGameReady() {
  SetRenderSettings();
  SetNetworkSettings();
}

void GC_DrawIt::SetRenderSettings() {
  SceneLook look;
  look.fogColor = targetFogColor;
  look.fogStartDistance = 20;
  look.fogEndDistance = 25;
  look.shadowResolution = 2048;
  look.shadowDistance = 25;
  ApplySceneLook(look);
}

void GC_DrawIt::SetNetworkSettings() {
  SetClientPhysics(net::ClientPhysicsSimulation::SimulateForward);
}

}  // namespace game::DrawIt

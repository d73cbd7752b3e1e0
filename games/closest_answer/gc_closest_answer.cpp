/*
 * Passes the room's game events on to the quiz's flow manager: host set-up, the first level once
 * everybody has loaded, and later level choices. Each hand-off is skipped while the flow manager
 * is null. The render look and the client physics mode are set separately, when the game is ready.
 */
#include "games/closest_answer/gc_closest_answer.h"

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/render/light.h"
#include "games/closest_answer/game_flow_manager.h"

namespace game::ClosestAnswer {

void GC_ClosestAnswer::HostConfigGame() {
  if (gameFlowManager) gameFlowManager->InitializeGame();
}

void GC_ClosestAnswer::OnEverybodyLoadedGameAndCountdownFinished() {
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
  LobbyInfo* lobby = LobbyInfo::I();
  // The theme and level are read from the lobby, so without a valid one the phase has already
  // changed but no level loads.
  if (gameFlowManager && lobby && lobby->IsValid())
    gameFlowManager->LoadLevel(lobby->currentSelectedThemeIndex, lobby->currentSelectedLevelIndex);
}

void GC_ClosestAnswer::LoadNewLevel(int themeIndex, int levelIndex) {
  if (gameFlowManager) gameFlowManager->OnNewLevelSelected(themeIndex, levelIndex);
}

void GC_ClosestAnswer::OnGameReady() {
  SetRenderSettings();
  SetNetworkSettings();
}

void GC_ClosestAnswer::SetRenderSettings() {
  // No fog; its colour is kept for later.
  SceneLook look;
  look.shadowResolution = 2048;
  look.shadowDistance = 50;
  ApplySceneLook(look);
  engine::GetRenderSettings(GetApp()).fogColor = targetFogColor;
}

void GC_ClosestAnswer::SetNetworkSettings() {
  SetClientPhysics(net::ClientPhysicsSimulation::SimulateForward);
}

}  // namespace game::ClosestAnswer

#include "games/closest_answer/gc_closest_answer.h"

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/app/render_pipeline_utility.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/render/light.h"
#include "games/closest_answer/game_flow_manager.h"
#include "net/network_runner.h"

namespace game::ClosestAnswer {

void GC_ClosestAnswer::HostConfigGame() {
  if (gameFlowManager) gameFlowManager->InitializeGame();
}

void GC_ClosestAnswer::OnEverybodyLoadedGameAndCountdownFinished() {
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
  LobbyInfo* lobby = LobbyInfo::I();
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
  engine::RenderSettings& settings = engine::GetRenderSettings(GetApp());
  settings.fog = false;
  Others::RenderPipelineUtility::MainLightShadowResolution(2048);
  if (auto* visuals = GlobalVisualSettings::I()) visuals->ChangeShadowDistance(50);
  settings.fogColor = targetFogColor;
}

void GC_ClosestAnswer::SetNetworkSettings() {
  if (net::NetworkRunner* runner = Runner())
    runner->ClientPhysics = net::ClientPhysicsSimulation::SimulateForward;
}

}  // namespace game::ClosestAnswer

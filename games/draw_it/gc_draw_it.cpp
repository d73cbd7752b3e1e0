#include "games/draw_it/gc_draw_it.h"

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/app/render_pipeline_utility.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/render/light.h"
#include "games/draw_it/game_flow_manager.h"
#include "net/network_runner.h"

namespace game::DrawIt {

void GC_DrawIt::HostConfigGame() {
  if (gameFlowManager) gameFlowManager->InitializeGame();
}

void GC_DrawIt::OnEverybodyLoadedGameAndCountdownFinished() {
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
  engine::RenderSettings& settings = engine::GetRenderSettings(GetApp());
  settings.fog = true;
  settings.fogStartDistance = 20;
  settings.fogEndDistance = 25;
  Others::RenderPipelineUtility::MainLightShadowResolution(2048);
  if (GlobalVisualSettings* visuals = GlobalVisualSettings::I()) visuals->ChangeShadowDistance(25);
  settings.fogColor = targetFogColor;
}

void GC_DrawIt::SetNetworkSettings() {
  if (net::NetworkRunner* runner = Runner())
    runner->ClientPhysics = net::ClientPhysicsSimulation::SimulateForward;
}

}  // namespace game::DrawIt

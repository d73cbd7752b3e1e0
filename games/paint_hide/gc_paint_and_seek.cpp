#include "games/paint_hide/gc_paint_and_seek.h"

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/app/render_pipeline_utility.h"
#include "engine/app.h"
#include "engine/render/light.h"
#include "games/paint_hide/game_logic.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

void GC_PaintAndSeek::HostConfigGame() {
  SetRenderSettings();
  SetNetworkSettings();
  if (gameFlowManager && gameFlowManager->gameLogic) gameFlowManager->gameLogic->InitGameLogic();
}

void GC_PaintAndSeek::OnEverybodyLoadedGameAndCountdownFinished() {
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
}

void GC_PaintAndSeek::SetRenderSettings() {
  engine::RenderSettings& s = engine::GetRenderSettings(GetApp());
  s.fog = true;
  s.fogColor = {0, 0, 0, 1};
  s.fogStartDistance = 17;
  s.fogEndDistance = 21;
  Others::RenderPipelineUtility::MainLightShadowResolution(2048);
  if (auto* visuals = GlobalVisualSettings::I()) visuals->ChangeShadowDistance(50);
}

void GC_PaintAndSeek::SetNetworkSettings() {
  if (net::NetworkRunner* runner = Runner())
    runner->ClientPhysics = net::ClientPhysicsSimulation::SimulateForward;
}

void GC_PaintAndSeek::EndLevel() {
  if (auto* phases = GameManager::I()) {
    phases->didPlayerWon = true;
    phases->ChangeGameState(GamePhase::End);
  }
}

void GameFlowManager::InitGame() {
  if (gameLogic) gameLogic->InitGameLogic();
}

}  // namespace game::PaintAndSeek

/*
 * Links the band game to the room's flow. Set-up is passed on to the game logic, which calls back
 * OnGameReady when its seats are settled; fog, shadow and physics settings are then applied before
 * the phase changes to Game.
 */
#include "games/band/gc_our_band.h"

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/app/render_pipeline_utility.h"
#include "engine/app.h"
#include "engine/render/light.h"
#include "games/band/game_logic.h"
#include "net/network_runner.h"

namespace game::OurBand {

void GC_OurBand::HostConfigGame() {
  if (gameLogic) gameLogic->ConfigGame();
}

void GC_OurBand::OnGameReady() {
  SetRenderSettings();
  SetNetworkSettings();
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
}

void GC_OurBand::SetRenderSettings() {
  engine::RenderSettings& settings = engine::GetRenderSettings(GetApp());
  settings.fog = true;
  Others::RenderPipelineUtility::MainLightShadowResolution(1024);
  settings.fogColor = fogColor;
  settings.fogStartDistance = fogStartDistance;
  settings.fogEndDistance = fogEndDistance;
  if (auto* visuals = GlobalVisualSettings::I()) visuals->ChangeShadowDistance(28);
}

void GC_OurBand::SetNetworkSettings() {
  if (net::NetworkRunner* runner = Runner())
    runner->ClientPhysics = net::ClientPhysicsSimulation::SimulateForward;
}

bool GC_OurBand::HostEndGame() {
  // Refused until isGameReady, because the end step ranks records that exist only after
  // OnConfigDone has built them.
  if (!gameLogic || !IsValid() || !HasStateAuthority() || !gameLogic->isGameReady) return false;
  gameLogic->RPC_EndGame();
  return true;
}

}  // namespace game::OurBand

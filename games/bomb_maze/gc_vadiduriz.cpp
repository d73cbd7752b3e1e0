#include "games/bomb_maze/gc_vadiduriz.h"

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/app/render_pipeline_utility.h"
#include "engine/app.h"
#include "engine/debug_keys.h"
#include "engine/input.h"
#include "engine/render/light.h"
#include "games/bomb_maze/game_logic.h"
#include "net/network_runner.h"

namespace game::Vadiduriz {

void GC_Vadiduriz::HostConfigGame() {
  if (gameLogic) gameLogic->InitializeGame();
  SetRenderSettings();
  SetNetworkSettings();
}

void GC_Vadiduriz::SetRenderSettings() {
  engine::RenderSettings& settings = engine::GetRenderSettings(GetApp());
  settings.fog = true;
  settings.fogColor = fogColor;
  settings.fogStartDistance = 17;
  settings.fogEndDistance = 25;
  Others::RenderPipelineUtility::MainLightShadowResolution(2048);
  if (auto* visuals = GlobalVisualSettings::I()) visuals->ChangeShadowDistance(50);
}

void GC_Vadiduriz::SetNetworkSettings() {
  if (net::NetworkRunner* runner = Runner())
    runner->ClientPhysics = net::ClientPhysicsSimulation::SimulateForward;
}

void GC_Vadiduriz::EndLevel() {
  if (auto* phases = GameManager::I()) {
    phases->didPlayerWon = true;
    phases->ChangeGameState(GamePhase::End);
  }
}

bool GC_Vadiduriz::HostEndGame() {
  if (!gameLogic || !IsValid() || !HasStateAuthority() || !gameLogic->configDone) return false;
  gameLogic->RPC_EndLevel(net::PlayerRef::None());
  return true;
}

void GC_Vadiduriz::Update() {
  // The debug end key: only the host may send the end.
  if (engine::kDebugKeys && gameLogic && gameLogic->IsValid() &&
      GetApp().GetInput().GetKeyDown(engine::Key::E))
    gameLogic->RPC_EndLevel(net::PlayerRef::None());
}

}  // namespace game::Vadiduriz

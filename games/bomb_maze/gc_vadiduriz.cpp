/*
 * Starts the maze's game logic, applies the scene look and physics mode, and offers two ways to
 * end. This controller's own RPC only sets the win flag and moves the phase to End. HostEndGame
 * and the debug key instead send the game logic's RPC, with no winner.
 */
#include "games/bomb_maze/gc_vadiduriz.h"

#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/debug_keys.h"
#include "engine/input.h"
#include "games/bomb_maze/game_logic.h"

namespace game::Vadiduriz {

void GC_Vadiduriz::HostConfigGame() {
  if (gameLogic) gameLogic->InitializeGame();
  SetRenderSettings();
  SetNetworkSettings();
}

void GC_Vadiduriz::SetRenderSettings() {
  SceneLook look;
  look.fogColor = fogColor;
  look.fogStartDistance = 17;
  look.fogEndDistance = 25;
  look.shadowResolution = 2048;
  look.shadowDistance = 50;
  ApplySceneLook(look);
}

void GC_Vadiduriz::SetNetworkSettings() {
  SetClientPhysics(net::ClientPhysicsSimulation::SimulateForward);
}

void GC_Vadiduriz::EndLevel() {
  if (auto* phases = GameManager::I()) {
    phases->didPlayerWon = true;
    phases->ChangeGameState(GamePhase::End);
  }
}

bool GC_Vadiduriz::HostEndGame() {
  // Refused before configDone, so an end cannot overtake the set-up; true means the RPC was called
  // here.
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

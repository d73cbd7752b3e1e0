/*
 * Ties the round to the room's flow: HostConfigGame applies the look and the physics mode before
 * it starts the round, and the end of the countdown switches the app to the Game phase.
 * GameFlowManager offers a second way to start the same round.
 */
#include "games/paint_hide/gc_paint_and_seek.h"

#include "core/app/game_manager.h"
#include "games/paint_hide/game_logic.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

void GC_PaintAndSeek::HostConfigGame() {
  SetRenderSettings();
  SetNetworkSettings();
  if (gameFlowManager && gameFlowManager->gameLogic) gameFlowManager->gameLogic->InitGameLogic();
}

void GC_PaintAndSeek::OnEverybodyLoadedGameAndCountdownFinished() {
  // GameLogic shows its podium only from the Game phase, so this switch has to happen before the
  // round ends.
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
}

void GC_PaintAndSeek::SetRenderSettings() {
  SceneLook look;
  look.fogColor = glm::vec4(0, 0, 0, 1);
  look.fogStartDistance = 17;
  look.fogEndDistance = 21;
  look.shadowResolution = 2048;
  look.shadowDistance = 50;
  ApplySceneLook(look);
}

void GC_PaintAndSeek::SetNetworkSettings() {
  SetClientPhysics(net::ClientPhysicsSimulation::SimulateForward);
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

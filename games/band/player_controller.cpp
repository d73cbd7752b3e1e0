/*
 * Connects a seat with its game logic: on spawn it registers with the logic of the loader's
 * current controller, and on despawn it signs off there.
 */
#include "games/band/player_controller.h"

#include "core/room/game_loader.h"
#include "engine/log.h"
#include "games/band/game_logic.h"
#include "games/band/gc_our_band.h"
#include "net/network_runner.h"

namespace game::OurBand {

void PlayerController::OnPlayerCharSpawned() {
  GameLoader* loader = GameLoader::Instance();
  auto* gc = loader ? dynamic_cast<GC_OurBand*>(loader->currentGameController) : nullptr;
  gl = gc ? gc->gameLogic : nullptr;
  if (gc && gl) gl->OnPlayerControllerSpawned(this);
}

void PlayerController::OnPlayerCharDespawned(net::NetworkRunner*, bool) {
  if (gl) gl->OnPlayerControllerDespawned(this);
  gl = nullptr;
}

void PlayerController::SpawnPlayer(net::NetworkBehaviourRef<GameLogic> logic) {
  GameLogic* found = logic.Get(Runner());
  // The reference may not resolve on this peer; `gl` then keeps the value it got at registration.
  if (!found) {
    engine::LogWarning("[OurBand] RPC_SpawnPlayer ignored: no such game logic");
    return;
  }
  gl = found;
}

}  // namespace game::OurBand

/*
 * Ties each spawned controller to its player's record and reports to the host once the owner's
 * peer has it. Spawned links the two through PlayerRegistry, then runs the game's hooks; Despawned
 * raises the event before the hook. The load report goes from the owner by RPC to the host's
 * GameLoader.
 */
#include "core/room/network_player_controller.h"

#include <string>

#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "net/network_runner.h"

namespace game {

void NetworkPlayerController::Spawned() {
  net::NetworkObject* object = Object();
  net::PlayerRef owner = object->InputAuthority();
  std::string id = std::to_string(owner.PlayerId());
  if (HasInputAuthority()) RPC_OnPlayerLoadedGame();
  // The controller may no longer be valid once the report is out; naming, linking and hooks are
  // then skipped.
  if (!IsValid()) return;
  GetObject().SetName("Player_" + id + " Controller " + (HasInputAuthority() ? " (Local)" : "") +
                      (HasStateAuthority() ? " (State)" : ""));
  if (PlayerObject* record = PlayerRegistry::GetPlayer(owner)) {
    playerObject = record;
    record->Controller = this;
  }
  engine::LogInfo("NetworkPlayerController Spawned for Player ID: " + id);
  PlayerObject* local = GetApp().Singleton<PlayerObject>();
  // The local player's record decides here, not the owner's: while it is not ready,
  // OnPlayerCharSpawned is skipped for this controller, but OnNetworkSpawned still runs.
  if (local && local->isPlayerReadyForGame) {
    engine::LogInfo("Invoking OnPlayerCharSpawned for Player ID: " + id);
    OnPlayerCharSpawned();
  }
  OnNetworkSpawned();
}

void NetworkPlayerController::Despawned(net::NetworkRunner* runner, bool hasState) {
  if (auto* events = GetApp().Singleton<EventManager>())
    events->InvokePlayerControllerDespawned(this);
  OnPlayerCharDespawned(runner, hasState);
}

void NetworkPlayerController::PlayerLoadedGame(const net::RpcInfo& info) {
  GameLoader* loader = GetApp().Singleton<GameLoader>();
  if (!loader || !Runner()) return;
  // The host calling itself has no source player.
  net::PlayerRef reporter = info.Source.IsNone() ? Runner()->LocalPlayer() : info.Source;
  loader->Server_OnPlayerLoaded(reporter);
}

}  // namespace game

#pragma once

#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace game {

class PlayerObject;

// Base of every mini-game's per-player controller. The game spawns one per playing player with
// that player as input authority; on its owner's peer it reports "loaded" to the host. The spawn
// and despawn handling is the base's own; games add theirs in the hooks below.
class NetworkPlayerController : public net::NetworkBehaviour {
 public:
  // The record of the player this controller belongs to; null for a bot.
  PlayerObject* playerObject = nullptr;

  // Every peer where the controller spawns, when the local player's record is ready.
  virtual void OnPlayerCharSpawned() {}
  // Every peer, when the controller is despawned.
  virtual void OnPlayerCharDespawned(net::NetworkRunner* /*runner*/, bool /*hasState*/) {}
  // Every peer, at the end of every spawn (after OnPlayerCharSpawned, when that ran).
  virtual void OnNetworkSpawned() {}

  // Owner to host.
  net::Rpc<> RPC_OnPlayerLoadedGame{this, "RPC_OnPlayerLoadedGame", net::RpcSources::InputAuthority,
                                    net::RpcTargets::StateAuthority,
                                    [this](const net::RpcInfo& info) { PlayerLoadedGame(info); }};

 protected:
  void Spawned() final;
  void Despawned(net::NetworkRunner* runner, bool hasState) final;

 private:
  void PlayerLoadedGame(const net::RpcInfo& info);
};

}  // namespace game

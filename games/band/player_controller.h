#pragma once

#include <cstdint>

#include "core/room/network_player_controller.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace game::OurBand {

class GameLogic;

// One seat of the band game: a player's, or a bot's (input authority 1000 + seat, no record).
class PlayerController : public NetworkPlayerController {
 public:
  // Written by the host before the spawn.
  net::Networked<bool> isAi{this};
  net::Networked<int32_t> playerIndex{this};
  // Set by RPC_SpawnPlayer (and by the registration on each peer).
  GameLogic* gl = nullptr;

  // Host to all: the game logic of this seat.
  net::Rpc<net::NetworkBehaviourRef<GameLogic>> RPC_SpawnPlayer{
      this, "RPC_SpawnPlayer", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](net::NetworkBehaviourRef<GameLogic> logic) { SpawnPlayer(logic); }};

  void OnPlayerCharSpawned() override;
  void OnPlayerCharDespawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  void SpawnPlayer(net::NetworkBehaviourRef<GameLogic> logic);
};

}  // namespace game::OurBand

#pragma once

#include <functional>
#include <vector>

#include "core/room/seat_records.h"
#include "core/room/seat_roster.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/network_object.h"
#include "net/rpc.h"

namespace engine {
class SceneObject;
}

namespace game {
class InGameUserDataContainer;
class NetworkPlayerController;
}  // namespace game

namespace game::OurBand {

class GC_OurBand;
class PlayerController;

// The band game's logic: the host seats every player and fills the room with bots to four or
// eight seats; every peer waits for the seats, builds one result record per seat and becomes
// ready. Its end step ranks the records by score. No networked properties.
class GameLogic : public net::NetworkBehaviour {
 public:
  GameLogic();

  GC_OurBand* gc = nullptr;
  // The seat template the host spawns for players and bots.
  net::NetworkPrefabId playerPrefab = 0;
  // Makes a result record under the given parent.
  std::function<InGameUserDataContainer&(engine::SceneObject& parent)> dataContainerPrefab;

  // In seat order on every peer.
  std::vector<PlayerController*> allPlayers;
  PlayerController* realPlayer = nullptr;
  // One per entry of allPlayers, at the same positions.
  std::vector<InGameUserDataContainer*> allPlayerInGameData;
  InGameUserDataContainer* realPlayerInGameData = nullptr;
  bool isGameReady = false;
  engine::Event<> onGameReady;

  // Host to all: ends the game on every peer. Nothing in the game's rules sends it.
  net::Rpc<> RPC_EndGame{this, "RPC_EndGame", net::RpcSources::StateAuthority, net::RpcTargets::All,
                         [this] { EndGame(); }};

  // Bots that fill a room of `players` humans: to four seats, or to eight from five players on.
  static int BotCount(int players);
  // How long a peer waits for the seats before it goes on with those it has.
  static constexpr double kSetUpTimeout = 10;

  void ConfigGame();
  void OnPlayerControllerSpawned(NetworkPlayerController* controller);
  // A seat that goes away leaves the list; its record stays for the end step.
  void OnPlayerControllerDespawned(NetworkPlayerController* controller);
  void OnConfigDone();
  // Phase End, and the best three records (by score, list order among equals) on the end screen.
  void EndGame();

 protected:
  void Despawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  engine::Routine WaitForPlayers();
  static SeatRecordRules RecordRules();

  SeatRoster<PlayerController> seats_;
};

}  // namespace game::OurBand

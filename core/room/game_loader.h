#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/app/game_phase.h"
#include "net/network_behaviour.h"
#include "net/player_ref.h"
#include "net/rpc.h"
#include "net/tick_timer.h"

namespace net {
class NetworkObject;
}

namespace game {

class GameController;

// Takes the room from the lobby into a mini-game and back: on the host it spawns the selected
// game's controller, waits for every player's "loaded" report, runs the start countdown and
// starts the game on every playing peer; it returns everyone to the lobby, and carries the
// handshake that closes the room quietly at the end of a game. No networked properties.
class GameLoader : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static GameLoader* Instance();

  // The running game's controller object and component (set by the controller when it spawns).
  net::NetworkObject* currentGameNetworkObject = nullptr;
  GameController* currentGameController = nullptr;
  // The start countdown; not running until the first countdown.
  net::TickTimer startGameTimer;
  // The countdown runs and the game has not started on this peer.
  bool isTimerRunning = false;
  // Host: players expected to report for this load, and the reports counted.
  int waitingPlayerCount = 0;
  int loadedPlayerCount = 0;
  // Host: waiting for the loaded reports.
  bool isGameLoading = false;
  // Host: clients that acknowledged the end-of-game shutdown.
  std::set<net::PlayerRef> intentionalEndShutdownAcks;

  // Host to all. `levelIndex` is carried but unused (the selection is in LobbyInfo).
  net::Rpc<int32_t, int32_t> RPC_LoadGame{
      this, "RPC_LoadGame", S::StateAuthority, T::All,
      [this](int32_t gameIndex, int32_t levelIndex) { LoadGame(gameIndex, levelIndex); }};
  net::Rpc<> RPC_StartCountDown{this, "RPC_StartCountDown", S::StateAuthority, T::All,
                                [this] { StartCountDown(); }};
  net::Rpc<> RPC_StartGame{this, "RPC_StartGame", S::StateAuthority, T::All,
                           [this] { StartGame(); }};
  net::Rpc<> RPC_ReturnAllToLobby{this, "RPC_ReturnAllToLobby", S::StateAuthority, T::All,
                                  [this] { ReturnAllToLobby(); }};
  net::Rpc<> RPC_PrepareIntentionalEndShutdown{this, "RPC_PrepareIntentionalEndShutdown",
                                               S::StateAuthority, T::All,
                                               [this] { PrepareIntentionalEndShutdown(); }};
  // Any peer to host.
  net::Rpc<> RPC_AcknowledgeIntentionalEndShutdown{
      this, "RPC_AcknowledgeIntentionalEndShutdown", S::All, T::StateAuthority,
      [this](const net::RpcInfo& info) { AcknowledgeIntentionalEndShutdown(info); }};

  // Why game `gameIndex` cannot be loaded ("" when it can): an index outside the catalogue, or a
  // game whose controller template is not registered on this peer.
  static std::string LoadRefusal(int gameIndex);
  // Host: sends RPC_LoadGame (level 0) for a game that can be loaded. A game that cannot is
  // refused with a warning before anything is sent: false.
  bool HostLoadGame(int gameIndex);

  // Host: empties the acknowledgements and asks every peer to prepare.
  void BeginIntentionalEndShutdownHandshake();
  // True on a client; on the host, when every other connected player has acknowledged.
  bool HaveAllClientsAcknowledgedIntentionalEndShutdown() const;

  // Host: one player's "loaded" report. Counted once per player expected at the load; repeats
  // and reports from other players are ignored (false).
  bool Server_OnPlayerLoaded(net::PlayerRef player);
  // Host: the players the current load waits for.
  const std::set<net::PlayerRef>& ExpectedPlayers() const { return expectedPlayers_; }

 protected:
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void OnDestroy() override;
  void FixedUpdateNetwork() override;
  void Render() override;
  void PlayerLeft(net::PlayerRef player) override;

 private:
  void LoadGame(int32_t gameIndex, int32_t levelIndex);
  void StartCountDown();
  void StartGame();
  void ReturnAllToLobby();
  void PrepareIntentionalEndShutdown();
  void AcknowledgeIntentionalEndShutdown(const net::RpcInfo& info);

  void OnGamePhaseChange(GamePhase phase);
  // Stops a countdown that has not ended, on this peer.
  void ClearCountDown();
  void Unsubscribe();

  std::set<net::PlayerRef> expectedPlayers_;
  std::set<net::PlayerRef> loadedPlayers_;
  bool subscribed_ = false;
};

}  // namespace game

#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "core/room/seat_records.h"
#include "core/room/seat_roster.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/network_object.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game {
class InGameUserDataContainer;
class NetworkPlayerController;
}  // namespace game

namespace game::ZivuZazarave {

class DeadFXManager;
class GC_ZivuZazarave;
class LevelData;
class PlayerController;
class ReplayDataSO;
struct LevelTemplate;

// Builds and watches one level instance at a time: the host plans the level's seats and spawns
// the level and one character per playing player at its spawn point; every peer waits for the
// seats still owed, makes one result record per character and reports the count of finished
// players; the host completes the level when everyone present has finished. It also keeps the
// skip vote.
class GameLogic : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  // Seconds the level's peers wait for the characters of players who are still present.
  static constexpr double kConfigTimeoutSeconds = 10;

  GameLogic();

  GC_ZivuZazarave* gameController = nullptr;
  net::NetworkPrefabId playerControllerTemplate = 0;
  LevelData* currentLevelData = nullptr;
  // The level's characters in seat order (PlayerInGameIndex) on every peer.
  std::vector<PlayerController*> spawnedPlayers;
  PlayerController* localPlayerController = nullptr;
  // One per entry of spawnedPlayers, same order; made at each level's set-up, and a seat that
  // goes takes its record along.
  std::vector<InGameUserDataContainer*> allPlayerInGameData;
  std::function<InGameUserDataContainer&(engine::SceneObject& parent)> recordTemplate;
  DeadFXManager* deadFXManager = nullptr;
  bool isInitializingLevel = false;
  // One per entry of spawnedPlayers: that player voted to skip the level.
  std::vector<bool> levelSkipVotes;
  net::Networked<bool> isLevelCompleted{this};

  engine::Event<LevelData*> OnLevelSpawned;
  engine::Event<> OnConfigDoneAndPlayersSpawned;
  engine::Event<int, int> OnCompleteCountChanged;
  engine::Event<int> onPlayerLeft;

  // Any peer to host: the sender votes to skip the level. The player reference must be the
  // sender's own.
  net::Rpc<net::PlayerRef> RPC_RequestSkipLevel{
      this, "RPC_RequestSkipLevel", S::All, T::StateAuthority,
      [this](net::PlayerRef requestingPlayer, const net::RpcInfo& info) {
        RequestSkipLevel(requestingPlayer, info);
      }};
  // Host to all: the players who have voted to skip the current level.
  net::Rpc<std::vector<net::PlayerRef>> RPC_SkipVotes{
      this, "RPC_SkipVotes", S::StateAuthority, T::All,
      [this](const std::vector<net::PlayerRef>& voters) { ApplySkipVotes(voters); }};

  // Every peer: builds the level of this template (the host spawns it).
  void InitializeGame(const LevelTemplate& levelToLoad);
  // Host: plans the level's seats (the playing players, then the replay-driven characters) and
  // spawns one character per seat at the spawn point, for level instance `levelIndex`.
  void SpawnAllPlayerControllers(engine::Transform& spawnPoint, int32_t levelIndex);
  // The tracks of replay-driven characters: none in this game.
  std::vector<ReplayDataSO*> GetReplayData();
  void OnPlayerControllerSpawned(NetworkPlayerController* controller);
  void OnPlayerControllerDespawned(NetworkPlayerController* controller);
  void OnPlayerCompletedLevel(bool isLocalPlayer);
  void CheckLevelCompletion();
  void OnConfigDone();
  // Every peer: the skip panel (a player reached ten deaths).
  void ShowSkipLevelUI();
  // Host.
  void CheckLevelSkip();
  // Host: who has voted to skip the current level.
  const std::set<net::PlayerRef>& SkipVoters() const { return skipVoters_; }
  // Position of a player's character in spawnedPlayers; -1 when absent.
  int IndexOfPlayer(net::PlayerRef player) const;
  const SeatRoster<PlayerController>& Seats() const { return seats_; }

 protected:
  void Awake() override;
  void OnDisable() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void PlayerLeft(net::PlayerRef player) override;

 private:
  engine::Routine ConfigSequence();
  void OnOnPlayerControllerDespawned(NetworkPlayerController* controller);
  void RequestSkipLevel(net::PlayerRef requestingPlayer, const net::RpcInfo& info);
  void ApplySkipVotes(const std::vector<net::PlayerRef>& voters);
  void ApplySeatedSkipVotes(const std::vector<net::PlayerRef>& voters);
  void BroadcastSkipVotes();
  bool BelongsToCurrentLevel(const PlayerController* controller) const;
  InGameUserDataContainer& MakeRecord();
  void FillRecord(InGameUserDataContainer& record, const PlayerController& seat, int position);
  // Takes a seat that goes out of the list with its record and its vote entry; its former
  // position, or -1.
  int DropSeat(NetworkPlayerController* controller);
  void RefreshSkipCards();

  SeatRoster<PlayerController> seats_;
  // Level objects spawned on this peer, and their count when the level build began.
  int levelSpawns_ = 0;
  int levelSpawnsAtStart_ = 0;
  engine::RoutineHandle configRoutine_ = 0;
  int despawnHandle_ = 0;
  std::set<net::PlayerRef> skipVoters_;
};

}  // namespace game::ZivuZazarave

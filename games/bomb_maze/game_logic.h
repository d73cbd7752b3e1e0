#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "core/room/seat_plan.h"
#include "core/room/seat_records.h"
#include "core/room/seat_roster.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/ui/rect.h"
#include "games/bomb_maze/level_data.h"
#include "games/bomb_maze/power_up_type.h"
#include "net/network_behaviour.h"
#include "net/network_object.h"
#include "net/rpc.h"

namespace engine {
class SceneObject;
class Transform;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {
class InGameUserDataContainer;
class NetworkPlayerController;
}  // namespace game

namespace game::Vadiduriz {

class AnimatedButton;
class BombBase;
class BombDummyBase;
class FracturedCubePool;
class GC_Vadiduriz;
class ParticlePool;
class PowerUpSpawner;
class StaticFollowCamera;
class TerrainTextureManager;
class VadidurizLevel;
class VadidurizPlayerController;
namespace UI {
class LocalPlayerPowerUpInventoryUI;
}

// A live bomb as the bots and the shared-cell rule see it.
struct LiveBomb {
  int bombId = 0;
  glm::vec3 position{0};
  int budget = 0;
  int owner = -1;
  bool remote = false;
};

// The bomb maze's central object: it builds the level, seats the players and bots, keeps the
// result records, counts deaths into scores, decides the end and carries the bomb RPCs. The host
// decides; every peer keeps its own grid, bomb visuals, scores and records from the RPCs.
class GameLogic : public net::NetworkBehaviour, public engine::ui::LifeToken {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  GameLogic();

  // Seats, seconds the set-up waits for them before it goes on with who is there.
  static constexpr double kSetUpTimeout = 15;
  // Budgets beyond this are taken as this (nothing in the maze reaches further).
  static constexpr int kMaxBudget = 4096;
  // Bots play as players 1000, 1001, ... (1000 + their number among the bots).
  static constexpr BotIds kBotIds{1000, BotIds::Counting::Bot, false};

  struct BombMeta {
    int Budget = 0;
    int Owner = -1;
  };

  // --- Set-up data
  GC_Vadiduriz* GameController = nullptr;
  net::NetworkPrefabId playerTemplate = 0;
  net::NetworkPrefabId bombTemplate = 0;
  net::NetworkPrefabId remoteBombTemplate = 0;
  std::function<BombDummyBase&(engine::SceneObject& parent)> bombDummyTemplate;
  std::function<BombDummyBase&(engine::SceneObject& parent)> remoteBombDummyTemplate;
  std::function<InGameUserDataContainer&(engine::SceneObject& parent)> recordTemplate;
  // levels[0]: the small mazes, levels[1]: the large ones; the seed picks one of a group.
  std::vector<std::vector<LevelData>> levels;
  std::function<VadidurizLevel&(engine::SceneObject& parent, const LevelData& level)> levelTemplate;
  StaticFollowCamera* FollowCamera = nullptr;
  PowerUpSpawner* powerUpSpawner = nullptr;
  engine::SceneObject* currentTileIndicator = nullptr;
  engine::SceneObject* gameCanvas = nullptr;
  UI::LocalPlayerPowerUpInventoryUI* localPlayerPowerUpInventoryUI = nullptr;
  AnimatedButton* placeBombButton = nullptr;
  AnimatedButton* remoteDetonateButton = nullptr;
  engine::ui::Text* bombCountText = nullptr;

  // --- Run-time state
  VadidurizLevel* currentLevel = nullptr;
  const LevelData* currentLevelData = nullptr;
  TerrainTextureManager* terrainManager = nullptr;
  std::vector<engine::Transform*> playerSpawnPositions;
  ParticlePool* explosionParticlePool = nullptr;
  FracturedCubePool* fracturedCubePool = nullptr;
  // The seats here, in seat order (inGamePlayerIndex) on every peer; a seat that leaves goes.
  std::vector<VadidurizPlayerController*> spawnedPlayers;
  VadidurizPlayerController* localController = nullptr;
  glm::vec3 localPlayerSpawnPosition{0};
  // One per entry of spawnedPlayers, same order (built when the set-up is done).
  std::vector<InGameUserDataContainer*> allPlayerInGameData;
  // The records of seats that left after the set-up, in seat order: they rank after every seat
  // still here.
  std::vector<InGameUserDataContainer*> leftPlayerInGameData;
  // Visuals created on this peer, in creation order (removed ones stay as null).
  std::vector<BombDummyBase*> activeBombs;
  int currentBombId = 0;
  std::unordered_map<int, BombMeta> _bombMeta;
  bool configDone = false;
  // Seats of this match (players and bots), known from the set-up on every peer.
  int seatCount = 0;
  int humanCount = 0;

  // --- Events
  engine::Event<> OnConfigDoneAndPlayersSpawned;
  engine::Event<int> onPlayerLeft;
  engine::Event<int, glm::vec3, int> OnBombExplodedBy;
  engine::Event<int, glm::vec3, int, int> OnCellDestroyedBy;
  engine::Event<VadidurizPowerUpType> OnLocalPlayerGotPowerUp;
  engine::Event<VadidurizPlayerController*> OnPlayerDied;
  engine::Event<> OnLocalPlayerDead;

  // --- RPCs (host to all, also run on the host)
  net::Rpc<net::PlayerRef> RPC_EndLevel{this, "RPC_EndLevel", S::StateAuthority, T::All,
                                        [this](net::PlayerRef winner) { EndLevel(winner); }};
  net::Rpc<glm::vec3, int32_t, int32_t, int32_t> RPC_BombSpawned{
      this, "RPC_BombSpawned", S::StateAuthority, T::All,
      [this](glm::vec3 pos, int32_t id, int32_t type, int32_t power) {
        BombSpawned(pos, id, type, power);
      }};
  net::Rpc<int32_t, int32_t, int32_t> RPC_RegisterBombMeta{
      this, "RPC_RegisterBombMeta", S::StateAuthority, T::All,
      [this](int32_t id, int32_t budget, int32_t owner) { RegisterBombMeta(id, budget, owner); }};
  net::Rpc<glm::vec3, int32_t, int32_t, int32_t> RPC_BombExploded{
      this, "RPC_BombExploded", S::StateAuthority, T::All,
      [this](glm::vec3 pos, int32_t budget, int32_t id, int32_t owner) {
        BombExploded(pos, budget, id, owner);
      }};
  net::Rpc<int32_t, glm::vec3, glm::vec3> RPC_KickBomb{
      this, "RPC_KickBomb", S::StateAuthority, T::All,
      [this](int32_t id, glm::vec3 start, glm::vec3 to) { KickBomb(id, start, to); }};

  // Bots that fill a match of `humans` players: to four seats, or to eight from five on.
  static int BotCount(int humans);
  // The level group for a match of `humans` players: 1 (large) above four, else 0.
  static int LevelGroupFor(int humans);

  // --- Operations
  void InitializeGame();
  // Every peer, when a bomb maze seat comes alive here.
  void OnPlayerControllerSpawned(NetworkPlayerController* controller);
  // Every peer, after the dying player is marked dead: score, end test, death events.
  void InvokeOnPlayerDied(VadidurizPlayerController* player);
  // The match's seats not marked dead, those that left included.
  int AlivePlayerCount() const;
  // Host: ends the match when at most one seat still here is alive.
  void CheckEndGameCondition();
  void InvokeOnCellDestroyedBy(int ownerID, const glm::vec3& destroyPos, int x, int y);
  void InvokeOnLocalPlayerGotPowerUp(VadidurizPowerUpType type);
  // Host: a live bomb lay in the cell at the last tick's grouping. Elsewhere: a bomb visual
  // lies there.
  bool IsThereBombAtCell(int x, int z) const;
  // The live bombs: the networked bombs on the host, the visuals with their data elsewhere.
  std::vector<LiveBomb> LiveBombs() const;
  // The seat of a controller in spawnedPlayers, or -1.
  int IndexOf(const NetworkPlayerController* controller) const;
  // The phase allows the game's RPCs (Game or End).
  bool InPlayablePhase() const;
  // The game has started and not ended (characters move and die).
  bool IsGameRunning() const;
  // Host: explodes a networked bomb found by its id; false when there is none.
  bool ExplodeBomb(int bombId);

  // Host: the networked bombs of the match (kept by their spawn and despawn).
  void AddLiveBomb(BombBase* bomb);
  void RemoveLiveBomb(BombBase* bomb);
  const std::vector<BombBase*>& NetworkedBombs() const { return liveBombs_; }
  BombDummyBase* FindBombDummy(int bombId) const;
  // The names of a seat as the HUD shows them.
  std::string SeatName(const VadidurizPlayerController* player) const;
  // The end screen's places: the records of the seats still here by score (highest first, seat
  // order among equals), then those of the seats that left; at most three.
  std::vector<const InGameUserDataContainer*> Podium() const;

 protected:
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void FixedUpdateNetwork() override;
  void OnDestroy() override;

 private:
  void EndLevel(net::PlayerRef winner);
  void BombSpawned(glm::vec3 pos, int32_t id, int32_t type, int32_t power);
  void RegisterBombMeta(int32_t id, int32_t budget, int32_t owner);
  void BombExploded(glm::vec3 pos, int32_t budget, int32_t id, int32_t owner);
  void KickBomb(int32_t id, glm::vec3 start, glm::vec3 to);

  engine::Routine ConfigSequence();
  engine::Routine ShowEndAfterDelay();
  void OnConfigDone();
  void HostSpawnSeats(net::NetworkRunner& runner);
  InGameUserDataContainer& MakeRecord();
  void FillRecord(InGameUserDataContainer& record, const VadidurizPlayerController& seat,
                  bool local);
  static SeatRecordRules RecordRules();
  void OnControllerDespawned(NetworkPlayerController* controller);
  void ExplodeBombsSharingACell();
  void Subscribe();
  void Unsubscribe();

  SeatRoster<VadidurizPlayerController> seats_;
  // The seat numbers of leftPlayerInGameData's records, same order.
  std::vector<int> leftSeatNumbers_;
  // Bit n: seat n has died.
  uint32_t deadSeats_ = 0;
  std::vector<BombBase*> liveBombs_;
  std::map<std::pair<int, int>, std::vector<BombBase*>> _cellToBombs;
  std::vector<int> _toExplode;
  bool subscribed_ = false;
  bool endSent_ = false;
};

}  // namespace game::Vadiduriz

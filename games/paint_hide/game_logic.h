#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/room/seat_roster.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/network_object.h"
#include "net/rpc.h"
#include "net/tick_timer.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game {
class InGameUserDataContainer;
}

namespace game::PaintAndSeek {

class BasePaintPlayerController;
class EventManager;
class GC_PaintAndSeek;
class HiderCameraController;
class HiderPlayerController;
class HunterCameraController;
class HunterPlayerController;

// The round: a hiding phase in which every playing player paints and hides a hider, then a
// hunting phase in which every player also hunts the others' frozen hiders in first person.
// The host owns it; every peer follows through currentState, phaseTimer and the RPCs.
class GameLogic : public net::NetworkBehaviour {
 public:
  enum class GameState : int32_t { Hiding = 0, Hunting = 1, End = 2 };

  static GameLogic* I();
  GameLogic();

  // How long a peer waits for the hiders before it goes on with those it has.
  static constexpr double kSetUpTimeout = 10;

  // Level data.
  net::NetworkPrefabId hiderTemplate = 0;
  net::NetworkPrefabId hunterTemplate = 0;
  std::function<InGameUserDataContainer&(engine::SceneObject& parent)> recordTemplate;
  GC_PaintAndSeek* gameController = nullptr;
  glm::vec3 spawnPosition{0};
  glm::quat spawnRotation{1, 0, 0, 0};
  EventManager* eventManager = nullptr;
  HiderCameraController* hiderCameraController = nullptr;
  HunterCameraController* HunterCameraController_ = nullptr;

  float hidingDuration = 30;
  float hidersDisappearTime = 10;
  float huntingDuration = 60;
  bool spawnHunterFirstForTest = false;

  net::Networked<GameState> currentState{this, GameState::Hiding};
  net::Networked<net::TickTimer> phaseTimer{this};

  BasePaintPlayerController* localPlayerController = nullptr;
  // Hiders and hunters in seat order (their PlayerInGameIndex) on every peer; a controller that
  // is despawned leaves its list.
  std::vector<BasePaintPlayerController*> spawnedPlayers;
  std::vector<HunterPlayerController*> spawnedHunters;
  std::vector<InGameUserDataContainer*> allPlayerInGameData;

  engine::Event<GameState> OnGameStateChanged;
  engine::Event<int> OnWhistlePlayed;
  // A hider left spawnedPlayers from this position (its player left).
  engine::Event<int> OnHiderLeft;

  net::Rpc<> RPC_OnHidersDisappear{this, "RPC_OnHidersDisappear", net::RpcSources::StateAuthority,
                                   net::RpcTargets::All, [this] { HidersDisappear(); }};
  net::Rpc<int32_t> RPC_PlayWhistleForHiderIndex{
      this, "RPC_PlayWhistleForHiderIndex", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](int32_t index) { PlayWhistle(index); }};
  net::Rpc<net::NetworkBehaviourRef<HiderPlayerController>,
           net::NetworkBehaviourRef<HunterPlayerController>>
      RPC_OnHiderKilled{this, "RPC_OnHiderKilled", net::RpcSources::StateAuthority,
                        net::RpcTargets::All,
                        [this](const net::NetworkBehaviourRef<HiderPlayerController>& hider,
                               const net::NetworkBehaviourRef<HunterPlayerController>& killer) {
                          HiderKilled(hider, killer);
                        }};

  void InitGameLogic();
  void RegisterController(BasePaintPlayerController* controller);
  void UnregisterController(BasePaintPlayerController* controller);
  void OnPlayerDespawned(HiderPlayerController* hider);
  void OnHunterDespawned(HunterPlayerController* hunter);
  InGameUserDataContainer* GetPlayerInGamData(net::PlayerRef player) const;
  std::vector<InGameUserDataContainer*> GetFinalRankings() const;
  float GetRemainingPhaseTime() const;
  float GetCurrentPhaseDuration() const;
  bool CheckLevelEnd() const;
  void HostStartHidingPhase();
  void HostStartHuntingPhase();
  void HostEndGame();
  void HostSpawnHiderControllers(const std::vector<net::PlayerRef>& players);
  void HostSpawnHunterControllers(const std::vector<net::PlayerRef>& players);

  // The hider at a position of the list (checked), alive: its object exists and it is not dead.
  bool IsHiderAlive(int index) const;
  bool IsConfigCompleted() const { return configCompleted_; }

  void FixedUpdateNetwork() override;

 protected:
  void Awake() override;
  void Update() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  engine::Routine ConfigSequence();
  void OnConfigDone();
  void Spawn(net::NetworkPrefabId prefab, const std::vector<net::PlayerRef>& players);
  void HostRemoveLeaversHiders();
  void HandleLevelEnd();
  void HidersDisappear();
  void PlayWhistle(int index);
  void HiderKilled(const net::NetworkBehaviourRef<HiderPlayerController>& hider,
                   const net::NetworkBehaviourRef<HunterPlayerController>& killer);
  std::vector<net::PlayerRef> PlayingPlayers() const;
  std::vector<std::string> SeatNames() const;

  SeatRoster<BasePaintPlayerController> hiderSeats_;
  SeatRoster<HunterPlayerController> hunterSeats_;
  net::TickTimer hidersDisappearTimer_;
  bool configSequenceStarted_ = false;
  bool configCompleted_ = false;
  int lastRenderedState_ = -1;
};

}  // namespace game::PaintAndSeek

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/event.h"
#include "engine/ui/rect.h"
#include "games/bomb_maze/power_up_type.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"
#include "net/tick_timer.h"

namespace engine {
class SceneObject;
}

namespace game::Vadiduriz {

class GameLogic;
class VadidurizPlayerController;

struct PowerUpRarityEntry {
  VadidurizPowerUpType type;
  float weight;
};

// The power-ups of one character: how many bombs it may have out, the budget of its next bombs,
// a timed shield, kicking and the remote detonator. The host owns the state and the drop
// counters; every peer hears when it changes.
class PlayerPowerUpManager : public net::NetworkBehaviour, public engine::ui::LifeToken {
 public:
  static constexpr int kMaxBombs = 3;
  static constexpr int kBudgetPerPower = 4;

  // --- Networked, written by the host
  net::Networked<int32_t> MaxBombCount{this, 1};
  net::Networked<int32_t> ExplosionBudget{this, 4};
  net::Networked<bool> ShieldOn{this};
  net::Networked<bool> HasKick{this};
  net::Networked<bool> HasRemote{this};

  net::TickTimer shieldTimer;
  float ShieldDuration = 5;
  int everyNDestroyedCells = 5;
  float spawnYOffset = 0.5f;
  std::vector<PowerUpRarityEntry> rarityConfig = {
      {VadidurizPowerUpType::ExtraBomb, 100},   {VadidurizPowerUpType::BombPower, 60},
      {VadidurizPowerUpType::Shield, 40},       {VadidurizPowerUpType::PushBomb, 0},
      {VadidurizPowerUpType::RemoteExplode, 8},
  };
  std::map<VadidurizPowerUpType, float> rarityLookup;
  bool hasRarityLookup = false;
  int destroyedCellCount = 0;
  engine::SceneObject* remoteDetonateVisual = nullptr;
  engine::SceneObject* pushBombVisual = nullptr;
  VadidurizPlayerController* controller = nullptr;
  GameLogic* gameLogic = nullptr;
  // The game logic lives on another object, which may go first.
  std::weak_ptr<int> logicLife;

  engine::Event<> OnCapacityOrStatsChanged;

  // --- RPCs (host to all)
  net::Rpc<int32_t> RPC_OnPlayerGotPowerUp{this, "RPC_OnPlayerGotPowerUp",
                                           net::RpcSources::StateAuthority, net::RpcTargets::All,
                                           [this](int32_t type) { OnPlayerGotPowerUp(type); }};
  net::Rpc<> Rpc_OnPowerUpsUpdated{this, "Rpc_OnPowerUpsUpdated", net::RpcSources::StateAuthority,
                                   net::RpcTargets::All, [this] { OnPowerUpsUpdated(); }};

  int GetMaxBombCount() const { return MaxBombCount; }
  int GetExplosionBudget() const { return ExplosionBudget; }
  bool CanKickBomb() const { return HasKick; }
  bool CanRemoteExplode() const { return HasRemote; }
  bool IsShieldOn() const { return ShieldOn; }

  // Host.
  void ApplyPowerUp(VadidurizPowerUpType type);
  // The drop rule: the host counts this character's crates and drops a chest every n-th.
  void HandleCellDestroyedBy(int ownerID, const glm::vec3& pos, int x, int y);
  VadidurizPowerUpType RollPowerUpType();
  // `random01` is a uniform number in [0, 1).
  VadidurizPowerUpType WeightedPick(std::span<const VadidurizPowerUpType> pool,
                                    float random01) const;
  float GetWeight(VadidurizPowerUpType type) const;
  // The pool a roll draws from now, in order.
  std::vector<VadidurizPowerUpType> RollPool() const;
  void BuildRarityLookup();
  void OnPowerUpStatusChanged();
  // Host, on the character's spawn: the starting state and the first drop threshold.
  void InitialiseOnHost();
  // Every peer, on the character's spawn.
  void Init(GameLogic* logic, VadidurizPlayerController* owner);
  void Shutdown();

 protected:
  void FixedUpdateNetwork() override;
  void Render() override;

 private:
  void OnPlayerGotPowerUp(int32_t type);
  void OnPowerUpsUpdated();
  bool subscribed_ = false;
  bool lastRemote_ = false;
  bool lastKick_ = false;
};

}  // namespace game::Vadiduriz

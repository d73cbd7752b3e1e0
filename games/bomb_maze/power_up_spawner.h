#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/tween.h"
#include "games/bomb_maze/power_up_type.h"
#include "net/network_behaviour.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace engine {
class Collider;
class SceneObject;
class Transform;
}  // namespace engine

namespace game::Vadiduriz {

class GameLogic;
class TerrainTextureManager;

// One chest: closed (its cell unwalkable, its collider solid), then opened by a later
// explosion into a power-up that any character collects by walking into it.
class PowerUp : public engine::Component {
 public:
  static constexpr const char* kTag = "TypeA";

  VadidurizPowerUpType powerUpType = VadidurizPowerUpType::ExtraBomb;
  int id = 0;
  int x = 0, y = 0;
  net::PlayerRef powerUpOwner;
  engine::SceneObject* chest = nullptr;
  // One model per power-up type, by the type's value.
  std::array<engine::SceneObject*, kPowerUpTypeCount> powerUpVisuals{};
  engine::Transform* powerUpChestVisualRotationParent = nullptr;
  engine::Collider* powerUpCollider = nullptr;
  bool isChestBroken = false;
  bool canCollect = false;
  // Host: ticks since the chest appeared.
  int breakTimeTickCount = 0;
  float chestBrokeTime = 0;
  engine::SceneObject* currentPowerUpVisual = nullptr;
  engine::Tween powerUpJumpTween;

  void ConfigPowerUp(VadidurizPowerUpType type, int chestId, int cellX, int cellY,
                     net::PlayerRef owner);
  void BreakChest();
  void CollectPowerUp(const glm::vec3& collectPosition);

 protected:
  void FixedUpdate() override;

 private:
  engine::Routine EnableCollectAfter(float seconds);
  std::vector<engine::Tween> chestTweens_;
};

// The match's chests: made, opened and removed on every peer by the host's RPCs, which every
// peer applies in the same order, so the lists and ids stay equal.
class PowerUpSpawner : public net::NetworkBehaviour {
 public:
  // Ticks a chest stays closed whatever reaches it.
  static constexpr int kChestOpeningTicks = 120;

  std::function<PowerUp&(engine::SceneObject& parent)> chestTemplate;
  std::vector<PowerUp*> spawnedPowerUps;
  int spawnedPowerUpCount = 0;
  GameLogic* gameLogic = nullptr;
  TerrainTextureManager* terrainManager = nullptr;

  net::Rpc<glm::vec3, int32_t, glm::ivec2, net::PlayerRef> RPC_SpawnPowerUp{
      this, "RPC_SpawnPowerUp", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](glm::vec3 position, int32_t type, glm::ivec2 cell, net::PlayerRef owner) {
        SpawnPowerUp(position, type, cell, owner);
      }};
  // Chests are named by their id (the spawn count at their creation).
  net::Rpc<int32_t> RPC_ChestBroken{this, "RPC_ChestBroken", net::RpcSources::StateAuthority,
                                    net::RpcTargets::All,
                                    [this](int32_t powerUpId) { ChestBroken(powerUpId); }};
  net::Rpc<int32_t, glm::vec3> RPC_DespawnPowerUp{
      this, "RPC_DespawnPowerUp", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](int32_t powerUpId, glm::vec3 collectPosition) {
        DespawnPowerUp(powerUpId, collectPosition);
      }};

  PowerUp* FindById(int powerUpId) const;
  void Init(GameLogic* logic);

 protected:
  void FixedUpdateNetwork() override;

 private:
  void SpawnPowerUp(glm::vec3 position, int32_t type, glm::ivec2 cell, net::PlayerRef owner);
  void ChestBroken(int32_t powerUpId);
  void DespawnPowerUp(int32_t powerUpId, glm::vec3 collectPosition);
  bool Accepts(const char* rpc) const;
};

}  // namespace game::Vadiduriz

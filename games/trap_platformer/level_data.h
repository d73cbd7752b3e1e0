#pragma once

#include <cstdint>
#include <memory>

#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace engine {
class BoxCollider;
class Transform;
}  // namespace engine

namespace game::ZivuZazarave {

class GameLogic;
class LevelEndArea;
struct LevelDefinition;

// The root of a level template: where players appear, the goal, the level's extent, and the id
// of the spawned instance. Reports to the host when the level has appeared on a peer.
class LevelData : public net::NetworkBehaviour {
 public:
  GameLogic* gameLogic = nullptr;
  engine::Transform* spawnPoint = nullptr;
  LevelEndArea* endArea = nullptr;
  engine::BoxCollider* levelBounds = nullptr;
  // Host: the tick at which the host began building this instance. Clients keep 0.
  int32_t levelIndex = 0;
  std::shared_ptr<const LevelDefinition> definition;

  // Any peer to host.
  net::Rpc<> RPC_OnPlayerLoadedLevel{
      this, "RPC_OnPlayerLoadedLevel", net::RpcSources::All, net::RpcTargets::StateAuthority,
      [this](const net::RpcInfo& info) { OnPlayerLoadedLevel(info); }};

 protected:
  void Spawned() override;

 private:
  void OnPlayerLoadedLevel(const net::RpcInfo& info);
};

}  // namespace game::ZivuZazarave

#pragma once

#include <glm/glm.hpp>

#include "core/room/network_player_controller.h"
#include "games/paint_hide/paint_input_data.h"
#include "net/networked.h"

namespace engine {
class CharacterController;
class Transform;
}  // namespace engine
namespace net {
class NetworkTransform;
}

namespace game::PaintAndSeek {

class GameLogic;

// Physics layers of the game.
inline constexpr int kArenaLayer = 0;
inline constexpr int kHiderLayer = 8;
// Hunters stand on the layer casts skip: shots and climbing probes pass them.
inline constexpr int kHunterLayer = 2;

// What hiders and hunters share: the tie to the round, a kinematic character driven from the
// networked input, the gameplay lock and the way back to the spawn point.
class BasePaintPlayerController : public NetworkPlayerController {
 public:
  engine::CharacterController* kcc = nullptr;
  engine::Transform* visualRoot = nullptr;
  net::NetworkTransform* netTransform = nullptr;
  float defaultGravity = -9.81f;
  GameLogic* gameLogic = nullptr;

  net::Networked<int32_t> PlayerInGameIndex{this};
  net::Networked<bool> IsGameplayLocked{this};
  net::Networked<glm::vec3> LockedPosition{this};

  void OnPlayerCharSpawned() override;
  void OnPlayerCharDespawned(net::NetworkRunner* runner, bool hasState) override;

  // Host only.
  void SetGameplayLocked(bool locked);
  void TeleportToSpawnPoint();
  void RestoreDefaultGravity();

  void FixedUpdateNetwork() override;
  void Render() override;

 protected:
  virtual void OnBeforeTeleportToSpawnPoint() {}
  virtual void OnTeleportedToSpawnPoint() {}
  virtual void OnPaintPlayerSpawned() {}
  virtual void OnPaintPlayerDespawned() {}
  virtual void TickPlayer(const PaintHideAndSeekInputData& input) = 0;
  virtual void RenderLocalPlayer() {}
  virtual void EnableLocalObjects() {}
  virtual void DisableLocalObjects() {}
};

}  // namespace game::PaintAndSeek

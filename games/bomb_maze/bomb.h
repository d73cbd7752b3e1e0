#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "net/network_behaviour.h"
#include "net/tick_timer.h"

namespace game::Vadiduriz {

class BombDummyBase;
class GameLogic;
class TerrainTextureManager;
class VadidurizPlayerController;

// A bomb as the host knows it: the one authoritative position and cell of the bomb (moved by a
// kick), what decides when it goes off, and the owner's bomb slot it holds until it goes. Its
// fields are filled on the host before the spawn; clients keep it only as a networked object.
class BombBase : public net::NetworkBehaviour {
 public:
  // World units per second of a kicked bomb.
  static constexpr float kKickSpeed = 10;

  int explodeBudged = 4;
  int bombIndex = 0;
  int owner = -1;
  VadidurizPlayerController* ownerController = nullptr;
  BombDummyBase* spawnedDummy = nullptr;
  bool hasExploded = false;
  GameLogic* gameLogic = nullptr;
  TerrainTextureManager* terrainManager = nullptr;
  std::weak_ptr<int> logicLife;

  // Host: sends the explosion at the bomb's position and despawns it.
  virtual void Explode();
  virtual bool IsRemote() const { return false; }
  // Host: slides the bomb to `to` (a kick).
  void SlideTo(const glm::vec3& to);
  bool IsSliding() const { return sliding_; }

 protected:
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void FixedUpdateNetwork() override;
  // Host, each tick before the slide: whether the bomb goes off now.
  virtual bool ShouldExplode();
  bool InHazard() const;
  // The game logic is still there (it lives on another object).
  bool HasLogic() const { return gameLogic && !logicLife.expired(); }
  // The owner is still in the match.
  bool OwnerHere() const;

 private:
  glm::vec3 slideTarget_{0};
  bool sliding_ = false;
  bool slotReturned_ = false;
};

// A bomb with a fuse.
class Bomb : public BombBase {
 public:
  float fuseTime = 3;
  net::TickTimer _fuseTimer;

 protected:
  void Spawned() override;
  bool ShouldExplode() override;
};

// A bomb without a fuse: only its owner's detonation or an explosion sets it off.
class RemoteBomb : public BombBase {
 public:
  bool IsRemote() const override { return true; }
};

}  // namespace game::Vadiduriz

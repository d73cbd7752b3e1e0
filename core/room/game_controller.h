#pragma once

#include <cstdint>

#include <optional>

#include <glm/glm.hpp>

#include "core/room/seat_plan.h"
#include "engine/app.h"
#include "net/net_types.h"
#include "net/network_behaviour.h"
#include "net/network_collections.h"

namespace game {

// Base of every mini-game's controller (named GC_ plus the game's name). The game loader spawns
// one per game; it hands the game its hooks in a fixed order on every peer. The spawn and despawn
// handling is the base's own; games add theirs in OnNetworkSpawned and OnNetworkDespawned.
class GameController : public net::NetworkBehaviour {
 public:
  // The orientation the game is played in.
  engine::ScreenOrientation gameOrientation = engine::ScreenOrientation::Portrait;

  // The countdown is over and the game has started.
  net::Networked<bool> isGameStarted{this};
  // Shared random seed, 0..998, chosen by the host before the spawn completes.
  net::Networked<int32_t> gameInitSeed{this};
  // The seats the host planned (players, then bots), written before it spawns them so every
  // peer knows whom its set-up waits for (seat_plan.h reads and writes them); -1 until then.
  net::Networked<int32_t> plannedSeatCount{this, -1};
  net::Networked<net::NetworkArray<net::PlayerRef, kMaxSeats>> plannedSeatAuthority{this};
  net::Networked<int32_t> plannedBotSeats{this};

  // A new level inside a running game; the base restores the game orientation.
  virtual void LoadNewLevel(int themeIndex, int levelIndex);
  // Every playing peer, when the start countdown ends.
  virtual void OnEverybodyLoadedGameAndCountdownFinished() {}
  // Every peer, when the controller spawns while the game has not started.
  virtual void HostConfigGame() {}
  // Called by the game itself when its set-up is complete.
  virtual void OnGameReady() {}
  // Every peer, at the end of the base's spawn handling (after HostConfigGame).
  virtual void OnNetworkSpawned() {}
  // Every peer, after the base's despawn handling.
  virtual void OnNetworkDespawned(net::NetworkRunner* /*runner*/, bool /*hasState*/) {}

  // Applies gameOrientation when the local player takes part in the game.
  void RestoreDefaultOrientation();

  // The scene look a game sets when it is ready: fog (none without a colour), the main light's
  // shadow-map resolution and the shadow distance.
  struct SceneLook {
    std::optional<glm::vec4> fogColor;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    int shadowResolution = 2048;
    float shadowDistance = 50;
  };
  void ApplySceneLook(const SceneLook& look);
  // How clients simulate the game's objects between host ticks.
  void SetClientPhysics(net::ClientPhysicsSimulation mode);

  static const char* OrientationName(engine::ScreenOrientation orientation);

 protected:
  void Spawned() final;
  void Despawned(net::NetworkRunner* runner, bool hasState) final;
  void OnDestroy() override;

 private:
  void ForgetInLoader();
};

}  // namespace game

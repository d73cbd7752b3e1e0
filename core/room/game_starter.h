#pragma once

#include "net/network_behaviour.h"

namespace engine {
class TextLabel;
}

namespace game {

// A small networked ping label that sits with the game controllers.
class GameStarter : public net::NetworkBehaviour {
 public:
  engine::TextLabel* pingText = nullptr;
  // Round-trip time of the local player, in milliseconds.
  double ping = 0.0;

  void StartGameFromHost() {}

 protected:
  void Update() override;
};

}  // namespace game

#pragma once

#include <glm/glm.hpp>

#include "core/room/game_controller.h"
#include "net/rpc.h"

namespace game::Vadiduriz {

class GameLogic;

// The bomb maze's controller: the room loads it; on every peer it sets the game up, the fog and
// shadows of the maze and the clients' physics mode.
class GC_Vadiduriz : public GameController {
 public:
  // The top of the maze's floor; cell centres and blocks sit half a unit above it.
  static constexpr float kFloorY = -0.5f;

  GameLogic* gameLogic = nullptr;
  glm::vec4 fogColor{0.55f, 0.72f, 0.86f, 1};

  // Host to all: the player won and the game ends. Nothing in the game sends it.
  net::Rpc<> RPC_EndLevel{this, "RPC_EndLevel", net::RpcSources::StateAuthority,
                          net::RpcTargets::All, [this] { EndLevel(); }};

  void HostConfigGame() override;
  void SetRenderSettings();
  void SetNetworkSettings();
  // Host: ends the match at once, as the debug key does (for scripts and tests).
  bool HostEndGame();

 protected:
  void Update() override;

 private:
  void EndLevel();
};

}  // namespace game::Vadiduriz

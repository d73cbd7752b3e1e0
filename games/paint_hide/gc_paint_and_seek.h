#pragma once

#include "core/room/game_controller.h"
#include "net/rpc.h"

namespace game::PaintAndSeek {

class GameFlowManager;
class GameLogic;

// The paint hide-and-seek game's controller: render and network settings, then the round.
class GC_PaintAndSeek : public GameController {
 public:
  GameFlowManager* gameFlowManager = nullptr;

  void HostConfigGame() override;
  void OnEverybodyLoadedGameAndCountdownFinished() override;
  void SetRenderSettings();
  void SetNetworkSettings();

  // Host to all: ends the level (nothing in the round sends it).
  net::Rpc<> RPC_EndLevel{this, "RPC_EndLevel", net::RpcSources::StateAuthority,
                          net::RpcTargets::All, [this] { EndLevel(); }};

 private:
  void EndLevel();
};

// Holds the round logic (networked, with no state of its own).
class GameFlowManager : public net::NetworkBehaviour {
 public:
  GameLogic* gameLogic = nullptr;
  void InitGame();
};

}  // namespace game::PaintAndSeek

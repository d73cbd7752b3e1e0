#pragma once

#include <glm/glm.hpp>

#include "core/room/game_controller.h"

namespace game::OurBand {

class GameLogic;

// The band game's controller: a game without rules of its own that seats players and bots,
// keeps their records and enters the Game phase when set-up is done.
class GC_OurBand : public GameController {
 public:
  GameLogic* gameLogic = nullptr;
  glm::vec4 fogColor{0.30f, 0.16f, 0.42f, 1};
  // The fog's reach on the stage (scene content).
  float fogStartDistance = 10;
  float fogEndDistance = 70;

  void HostConfigGame() override;
  void OnGameReady() override;
  void SetRenderSettings();
  void SetNetworkSettings();
  // Host: sends the end step, which no rule of the game sends (for scripts and tests).
  bool HostEndGame();
};

}  // namespace game::OurBand

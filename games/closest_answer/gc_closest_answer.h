#pragma once

#include <glm/glm.hpp>

#include "core/room/game_controller.h"

namespace game::ClosestAnswer {

class GameFlowManager;
class GameLogic;

// The quiz's controller: a game of themes and levels whose levels are question bundles.
class GC_ClosestAnswer : public GameController {
 public:
  GameFlowManager* gameFlowManager = nullptr;
  GameLogic* gameLogic = nullptr;
  glm::vec4 targetFogColor{0.55f, 0.74f, 0.95f, 1};

  void LoadNewLevel(int themeIndex, int levelIndex) override;
  void OnEverybodyLoadedGameAndCountdownFinished() override;
  void HostConfigGame() override;
  void OnGameReady() override;
  void SetRenderSettings();
  void SetNetworkSettings();
};

}  // namespace game::ClosestAnswer

#pragma once

#include <glm/glm.hpp>

#include "core/room/game_controller.h"

namespace game::DrawIt {

class GameFlowManager;
class GameLogic;

// The drawing game's controller: plugs the level flow and the round logic into the room's
// game-loading sequence.
class GC_DrawIt : public GameController {
 public:
  GameFlowManager* gameFlowManager = nullptr;
  GameLogic* gameLogic = nullptr;
  glm::vec4 targetFogColor{0.78f, 0.86f, 0.95f, 1.0f};

  void LoadNewLevel(int themeIndex, int levelIndex) override;
  void OnEverybodyLoadedGameAndCountdownFinished() override;
  void HostConfigGame() override;
  void OnGameReady() override;

  void SetRenderSettings();
  void SetNetworkSettings();
};

}  // namespace game::DrawIt

#pragma once

#include "core/app/game_phase.h"
#include "engine/component.h"
#include "engine/event.h"

namespace game {

// Id shared by every in-game tween; killed when the app leaves Game for Menu or Lobby.
inline constexpr const char* kInGameTweenId = "game";

// The app phase machine. The last one created becomes I().
class GameManager : public engine::Component {
 public:
  static GameManager* I();

  engine::Event<GamePhase> OnGamePhaseChange;

  GamePhase currentGamePhase = GamePhase::Menu;
  // Still the old phase while OnGamePhaseChange handlers run.
  GamePhase previousGamePhase = GamePhase::Menu;
  bool didPlayerWon = false;
  int GoldCollectedThisLevel = 0;
  // Seconds of the start countdown.
  int StartGameCountdown = 3;

  // The only way the phase changes.
  void ChangeGameState(GamePhase to);
  // Kills the tweens with the in-game id, only while the phase is Game.
  void KillAllInGameTweens();

  // Legacy single-level flow; each ends with a change to Game.
  void OnClickNextLevel();
  void StartLevel();
  void OnClickRestart();

 protected:
  void Awake() override;
};

}  // namespace game

/*
 * Moves the app from phase to phase and tells the listeners. The three level-flow methods settle
 * gold or progress where needed, clear the per-level fields and end in ChangeGameState, which
 * writes the phase and raises the event. Clearing comes first, so handlers of the Game phase
 * already see a fresh level.
 */
#include "core/app/game_manager.h"

#include "core/app/currency_manager.h"
#include "core/app/save_load.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/tween.h"

namespace game {

GameManager* GameManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameManager>() : nullptr;
}

void GameManager::Awake() {
  GetApp().SetSingleton<GameManager>(this);
}

void GameManager::ChangeGameState(GamePhase to) {
  GetApp().GetPlatform().Haptics().Stop();
  // A request for End while in Lobby is dropped: no event, both phase fields unchanged. The
  // haptics are stopped even then.
  if (to == GamePhase::End && currentGamePhase == GamePhase::Lobby) return;
  // Must run before currentGamePhase is overwritten, because KillAllInGameTweens does nothing
  // unless the phase is still Game.
  if (to == GamePhase::Menu || to == GamePhase::Lobby) KillAllInGameTweens();
  currentGamePhase = to;
  OnGamePhaseChange.Invoke(to);
  previousGamePhase = to;
}

void GameManager::KillAllInGameTweens() {
  if (currentGamePhase != GamePhase::Game) return;
  GetApp().Tweens().Kill(kInGameTweenId, false);
}

void GameManager::OnClickNextLevel() {
  int gold = GoldCollectedThisLevel;
  if (SaveLoad* save = SaveLoad::I()) {
    save->playerProgress.curentLevel += 1;
    CurrencyManager::GainGold(gold);
    save->SaveToJson();
  } else {
    engine::LogWarning("[GameManager] No progress record to advance the level on");
  }
  didPlayerWon = false;
  GoldCollectedThisLevel = 0;
  ChangeGameState(GamePhase::Game);
}

void GameManager::StartLevel() {
  didPlayerWon = false;
  GoldCollectedThisLevel = 0;
  ChangeGameState(GamePhase::Game);
}

void GameManager::OnClickRestart() {
  if (SaveLoad* save = SaveLoad::I()) {
    CurrencyManager::GainGold(GoldCollectedThisLevel);
    save->SaveToJson();
  } else {
    engine::LogWarning("[GameManager] No progress record to bank the gold in");
  }
  didPlayerWon = false;
  GoldCollectedThisLevel = 0;
  ChangeGameState(GamePhase::Game);
}

}  // namespace game

#pragma once

#include <cstdint>
#include <vector>

#include "core/app/game_phase.h"
#include "core/room/level_selection_event.h"
#include "engine/tween.h"
#include "games/draw_it/draw_it_types.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace game::DrawIt {

class GC_DrawIt;
class GameLogic;

// The drawing game's level flow: loads a level on every playing peer, lets the host change level
// mid-game through the game-settings popup (pausing the rounds while it is open) and stores the
// progress when a level ends.
class GameFlowManager : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static GameFlowManager* I();

  GC_DrawIt* gameController = nullptr;
  GameLogic* gameLogic = nullptr;
  std::vector<ThemeData> themes;

  net::Networked<int32_t> CurrentThemeIndex{this};
  net::Networked<int32_t> CurrentLevelIndex{this};

  net::Rpc<GamePhase> RPC_ChangeAppState{this, "RPC_ChangeAppState", S::StateAuthority, T::All,
                                         [this](GamePhase phase) { ChangeAppStateBody(phase); }};
  net::Rpc<int32_t, int32_t, float> RPC_LoadLevel{
      this, "RPC_LoadLevel", S::StateAuthority, T::All,
      [this](int32_t theme, int32_t level, float delay) { LoadLevelBody(theme, level, delay); }};

  void InitializeGame();
  void LoadLevel(int themeIndex, int levelIndex);
  void OnNewLevelSelected(int themeIndex, int levelIndex);
  void OnClickInGameGameSettingsPopUp();
  void OnOnLevelSelectionEvent(LevelSelectionEvent e);
  void GameLogicOnOnLevelEnded();
  void SaveLevelProgress(int levelNumber);
  // The level at the two indices, or null when the themes do not hold it.
  const ThemeLevel* FindLevel(int themeIndex, int levelIndex) const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void ChangeAppStateBody(GamePhase phase);
  void LoadLevelBody(int32_t themeIndex, int32_t levelIndex, float startDelay);
  void LoadInRoundLogic(int themeIndex, int levelIndex, float startDelay);
  void Unsubscribe();

  GameLogic* levelEndedSource_ = nullptr;
  int levelEndedSubscription_ = 0;
  bool levelSelectionSubscribed_ = false;
  int levelSelectionSubscription_ = 0;
};

// Fog of the drawing scene: opens at the level start and after the reveal, closes in around the
// revealed drawings.
class EnvironmentManager : public engine::Component {
 public:
  void SetFog(float min, float max, float duration);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  GameLogic* source_ = nullptr;
  int stateSubscription_ = 0;
  int stageSubscription_ = 0;
  engine::Tween fog_;
};

}  // namespace game::DrawIt

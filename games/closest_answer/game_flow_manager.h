#pragma once

#include <cstdint>
#include <vector>

#include "core/app/game_phase.h"
#include "core/room/level_selection_event.h"
#include "games/closest_answer/peer_refusals.h"
#include "games/closest_answer/question.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace game::ClosestAnswer {

class GC_ClosestAnswer;
class GameLogic;
class NextLevelAnimUI;

// The quiz's level flow: the first level after the countdown, what a level's end stores and
// reports, the host's next-level step (the next level, or the settings popup) behind the end
// screen's host-only Continue, and the pause while the popup is open.
class GameFlowManager : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static GameFlowManager* I();

  GC_ClosestAnswer* gameController = nullptr;
  // Indexed like the catalogue's themes of the quiz.
  const std::vector<GameTheme>* Themes = nullptr;
  GameLogic* gameLogic = nullptr;
  NextLevelAnimUI* nextLevelAnimUI = nullptr;

  // Written by the host.
  net::Networked<int32_t> CurrentThemeIndex{this};
  net::Networked<int32_t> CurrentLevelIndex{this};

  static constexpr float kContinueStartDelay = 3;
  static constexpr float kPickedStartDelay = 1;
  // Start delays from the network beyond this are refused.
  static constexpr float kMaxStartDelay = 60;

  net::Rpc<GamePhase> RPC_ChangeAppState{this, "RPC_ChangeAppState", S::StateAuthority, T::All,
                                         [this](GamePhase phase) { ChangeAppState(phase); }};
  net::Rpc<int32_t, int32_t, float> RPC_LoadLevel{
      this, "RPC_LoadLevel", S::StateAuthority, T::All,
      [this](int32_t theme, int32_t level, float delay) { LoadLevelRpc(theme, level, delay); }};
  net::Rpc<> RPC_ShowNextLevelAnim{this, "RPC_ShowNextLevelAnim", S::StateAuthority, T::All,
                                   [this] { ShowNextLevelAnim(); }};

  void InitializeGame();
  void LoadLevel(int themeIndex, int levelIndex);
  void OnNewLevelSelected(int themeIndex, int levelIndex);
  void OnHostClickedNextLevel();
  void LoadNextLevel();
  void OnClickInGameGameSettingsPopUp();
  bool ShouldShowLevelSelection() const;
  void SaveLevelProgress(int levelIndex);
  // The bundle of a theme and level, or null (with an error) outside the themes.
  const QuestionBundle* Bundle(int themeIndex, int levelIndex) const;
  int BundleCount(int themeIndex) const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ChangeAppState(GamePhase phase);
  void LoadLevelRpc(int32_t themeIndex, int32_t levelIndex, float startDelay);
  void ShowNextLevelAnim();
  void OnOnLevelSelectionEvent(LevelSelectionEvent event);
  void GameLogicOnOnLevelEnded();
  void OpenPopUp();
  void Subscribe();
  bool LocalPlayerInGame() const;

  int levelEventHandle_ = 0;
  int levelEndedHandle_ = 0;
  bool started_ = false;
  PeerRefusals refusals_;
};

}  // namespace game::ClosestAnswer

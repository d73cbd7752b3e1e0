#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/app/game_render_settings_data.h"
#include "core/room/game_controller.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "net/network_object.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace game::ZivuZazarave {

class GameLogic;
class InGameUI;
class UIManager;
struct LevelDefinition;

// The platformer's own state, apart from the app phase (which stays Game throughout).
enum class GameState : int32_t { LevelSelection = 0, Game = 1, End = 2 };
inline constexpr int kGameStateCount = 3;

// A level the game can build: its networked template and its data.
struct LevelTemplate {
  net::NetworkPrefabId templateId = 0;
  std::shared_ptr<const LevelDefinition> definition;
};

// The level templates of one theme, in play order.
struct ThemeData {
  std::vector<LevelTemplate> levels;
};

// The trap platformer's controller: drives level after level (the first after the countdown,
// then each once every peer has it, the pause after a completed level, then the next level or
// the host's settings popup), saves progress, reports analytics and asks for a review.
class GC_ZivuZazarave : public GameController {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  // Seconds the host waits for every present player's level report before going on.
  static constexpr double kLevelReadyTimeoutSeconds = 10;

  static GC_ZivuZazarave* I();

  GameLogic* gameLogic = nullptr;
  GameDataContainers::GameRenderSettingsData gameRenderSettingsData;
  UIManager* uiController = nullptr;
  InGameUI* inGameUI = nullptr;
  GameState currentGameState = GameState::LevelSelection;
  std::vector<ThemeData> themes;
  engine::Event<GameState> OnGameStateChanged;
  // Host: the players whose level report arrived for the level being loaded.
  int levelLoadedPlayerCount = 0;

  net::Rpc<> RPC_OnPlayerLoadedGameController{
      this, "RPC_OnPlayerLoadedGameController", S::All, T::StateAuthority,
      [this](const net::RpcInfo& info) { OnPlayerLoadedGameController(info); }};
  net::Rpc<int32_t> RPC_ChangeGameState{this, "RPC_ChangeGameState", S::StateAuthority, T::All,
                                        [this](int32_t state) { ChangeGameState(state); }};
  net::Rpc<> RPC_ChangeAppStateToGame{this, "RPC_ChangeAppStateToGame", S::StateAuthority, T::All,
                                      [this] { ChangeAppStateToGame(); }};
  net::Rpc<int32_t> RPC_OnLevelSelected{this, "RPC_OnLevelSelected", S::StateAuthority, T::All,
                                        [this](int32_t level) { OnLevelSelected(level); }};
  net::Rpc<int32_t> RPC_OnLevelCompleted{this, "RPC_OnLevelCompleted", S::StateAuthority, T::All,
                                         [this](int32_t level) { OnLevelCompletedAll(level); }};

  void HostConfigGame() override;
  void OnEverybodyLoadedGameAndCountdownFinished() override;
  void LoadNewLevel(int themeIndex, int levelIndex) override;

  // Host: the level is done (everyone finished, or everyone voted to skip).
  void OnLevelCompleted();
  // The selected level was the last the popup offers in the selected theme.
  bool ShouldShowLevelSelection() const;
  // Stores `progress` as the selected theme's progress when it is higher.
  void SaveLevelProgress(int progress);
  void LoadNextLevel();
  // Host: a level report from `player` for the level being loaded.
  void OnPlayerLoadedLevel(net::PlayerRef player);
  // The template of level `levelIndex` of theme `themeIndex` (levelIndex mod the theme's
  // template count); null for a theme without templates.
  const LevelTemplate* TemplateFor(int themeIndex, int levelIndex) const;
  int TemplateCount(int themeIndex) const;

 protected:
  void OnNetworkDespawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  void OnPlayerLoadedGameController(const net::RpcInfo& info);
  void ChangeGameState(int32_t state);
  void ChangeAppStateToGame();
  void OnLevelSelected(int32_t levelIndex);
  void OnLevelCompletedAll(int32_t levelIndex);
  engine::Routine WaitAndLoadNextLevel(float waitTime);
  engine::Routine WaitAllPlayersReadyAndStartGame();
  void OpenSettingsPopUp();
  // The scene look of gameRenderSettingsData, and clients simulating always.
  void SetRenderSettings();
  void SetNetworkSettings();
  bool InGamePhase() const;
  void StopWaits();

  engine::RoutineHandle readyWait_ = 0;
  engine::RoutineHandle nextLevelWait_ = 0;
  std::set<net::PlayerRef> levelLoadedPlayers_;
};

}  // namespace game::ZivuZazarave

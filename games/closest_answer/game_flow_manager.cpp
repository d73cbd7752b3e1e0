/*
 * Moves the quiz from level to level. On the host, Continue leads to LoadNextLevel, which updates
 * the lobby's selection and either sends the load RPC or opens the settings popup; the RPC bodies
 * then hand the question bundle to gameLogic on each peer in the game. When gameLogic reports a
 * level's end, each such peer stores and reports its progress. Events of the settings popup pause
 * and resume gameLogic on the host.
 */
#include "games/closest_answer/game_flow_manager.h"

#include <cmath>
#include <string>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_report.h"
#include "core/room/level_progress.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_analytics.h"
#include "engine/text.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/gc_closest_answer.h"
#include "games/closest_answer/next_level_anim_ui.h"
#include "ui/hud/ui_end_game.h"

namespace game::ClosestAnswer {

GameFlowManager* GameFlowManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameFlowManager>() : nullptr;
}

void GameFlowManager::Awake() {
  GetApp().SetSingleton<GameFlowManager>(this);
}

void GameFlowManager::OnDestroy() {
  // A newer instance may have registered itself already, and its registration has to survive this
  // one's destruction.
  if (GetApp().Singleton<GameFlowManager>() == this)
    GetApp().SetSingleton<GameFlowManager>(nullptr);
}

void GameFlowManager::Start() {
  started_ = true;
  Subscribe();
}

void GameFlowManager::Subscribe() {
  // Start and InitializeGame both come here, in either order. A kept handle makes the later call
  // return at once, so a selection event is not handled twice.
  if (levelEventHandle_) return;
  if (auto* events = EventManager::I())
    levelEventHandle_ = events->OnLevelSelectionEvent.Add(
        [this](LevelSelectionEvent e) { OnOnLevelSelectionEvent(e); });
  if (gameLogic)
    levelEndedHandle_ = gameLogic->OnLevelEnded.Add([this] { GameLogicOnOnLevelEnded(); });
}

void GameFlowManager::OnDisable() {
  if (auto* events = EventManager::I()) events->OnLevelSelectionEvent.Remove(levelEventHandle_);
  if (gameLogic) gameLogic->OnLevelEnded.Remove(levelEndedHandle_);
  // With the handles back at zero, a later Subscribe can add the handlers again.
  levelEventHandle_ = levelEndedHandle_ = 0;
}

bool GameFlowManager::LocalPlayerInGame() const {
  return PlayerRegistry::IsLocalPlayerInGame();
}

// Gives 0 for missing themes or a theme index out of range, so callers can test a level against
// the count without checking the theme first.
int GameFlowManager::BundleCount(int themeIndex) const {
  if (!Themes || themeIndex < 0 || themeIndex >= static_cast<int>(Themes->size())) return 0;
  return static_cast<int>((*Themes)[static_cast<size_t>(themeIndex)].levels.size());
}

const QuestionBundle* GameFlowManager::Bundle(int themeIndex, int levelIndex) const {
  // This also covers a bad theme, whose count is 0. In a theme of five levels, index 4 passes and
  // index 5 gives null.
  if (levelIndex < 0 || levelIndex >= BundleCount(themeIndex)) {
    engine::LogError(engine::text::Format(
        "[ClosestAnswer] No question bundle for theme {0}, level {1}", themeIndex, levelIndex));
    return nullptr;
  }
  // Points into Themes, and gameLogic keeps the address while the level plays, so the themes must
  // stay in place that long.
  return &(*Themes)[static_cast<size_t>(themeIndex)].levels[static_cast<size_t>(levelIndex)];
}

// --- Set-up and the first level

void GameFlowManager::InitializeGame() {
  if (Ui_EndGame* screen = Ui_EndGame::I())
    screen->OverrideActionButton([this] { OnHostClickedNextLevel(); }, true);
  if (gameLogic) gameLogic->InitGameLogic();
  // Subscribed before the first level can end, whatever the order of the first frame.
  Subscribe();
}

// Starts the level on the calling peer without a load RPC, using the start delay gameLogic already
// has. The networked indices are written by the state authority alone.
void GameFlowManager::LoadLevel(int themeIndex, int levelIndex) {
  if (!LocalPlayerInGame()) return;
  const QuestionBundle* bundle = Bundle(themeIndex, levelIndex);
  if (!bundle) return;
  if (HasStateAuthority()) {
    CurrentThemeIndex = themeIndex;
    CurrentLevelIndex = levelIndex;
  }
  if (gameLogic) gameLogic->StartLevel(*bundle);
}

void GameFlowManager::OnNewLevelSelected(int themeIndex, int levelIndex) {
  if (!HasStateAuthority()) return;
  // The phase change is sent ahead of the load, so the level begins with the game phase already
  // requested.
  RPC_ChangeAppState(GamePhase::Game);
  RPC_LoadLevel(themeIndex, levelIndex, kPickedStartDelay);
}

// --- Level end and the next level

void GameFlowManager::GameLogicOnOnLevelEnded() {
  if (!LocalPlayerInGame()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby || !lobby->IsValid()) return;
  const int theme = lobby->currentSelectedThemeIndex;
  const int level = lobby->currentSelectedLevelIndex;
  // The level index counts from zero and the stored progress from one: finishing index 2 stores 3.
  SaveLevelProgress(level + 1);
  // The analytics event needs a level that has a question bundle. Its name keeps the zero-based
  // indices, while the report below counts from one: theme 0, level 2 gives "CA_T0_L2" here and
  // "quiz level 3 of theme 1 done" there.
  if (level < BundleCount(theme)) {
    GetApp().GetPlatform().Analytics().AddProgressionEvent(
        engine::ProgressionStatus::Complete, engine::text::Format("CA_T{0}_L{1}", theme, level));
  }
  ReportGameEvent(GetApp(),
                  engine::text::Format("quiz level {0} of theme {1} done", level + 1, theme + 1));
}

void GameFlowManager::SaveLevelProgress(int levelIndex) {
  if (!LocalPlayerInGame()) return;
  game::SaveLevelProgress(GetApp(), levelIndex);
}

void GameFlowManager::OnHostClickedNextLevel() {
  if (!IsValid() || !HasStateAuthority()) return;
  LoadNextLevel();
}

// True on the last level, and also when there is no valid lobby to ask. With five levels, index 4
// gives 5 >= 5 and so true, while index 3 gives false.
bool GameFlowManager::ShouldShowLevelSelection() const {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby || !lobby->IsValid()) return true;
  const int levels =
      LobbyInfo::LevelCount(lobby->currentSelectedGameIndex, lobby->currentSelectedThemeIndex);
  return lobby->currentSelectedLevelIndex + 1 >= levels;
}

void GameFlowManager::LoadNextLevel() {
  if (!HasStateAuthority() || !LocalPlayerInGame()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby || !lobby->IsValid()) return;
  const int theme = lobby->currentSelectedThemeIndex;
  const int selected = lobby->currentSelectedLevelIndex;
  // The decision takes both the number of question bundles and the lobby's level count, since the
  // two come from different sources and can differ.
  const AfterLevelStep step = NextStepAfterLevel(
      selected, BundleCount(theme), LobbyInfo::LevelCount(lobby->currentSelectedGameIndex, theme));
  RPC_ChangeAppState(GamePhase::Game);
  // Written for both outcomes, before the load is sent: gameLogic's level label and the handler of
  // the level's end read the selected index from the lobby, not from the RPC.
  lobby->currentSelectedLevelIndex = step.selectedLevel;
  lobby->currentPlayingLevelIndex = step.selectedLevel;
  if (step.kind == AfterLevelStep::Kind::NextLevel) {
    lobby->currentPlayingThemeIndex = theme;
    CurrentLevelIndex = step.selectedLevel;
    RPC_ShowNextLevelAnim();
    // The delay of 3 seconds holds back the first question while the next-level page is open; a
    // level picked in the popup waits 1 second.
    RPC_LoadLevel(theme, step.selectedLevel, kContinueStartDelay);
    return;
  }
  OpenPopUp();
}

void GameFlowManager::OpenPopUp() {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby || !lobby->IsValid()) return;
  lobby->RPC_HostOpenedGameSettingsPopUp(lobby->currentSelectedGameIndex, true, true);
}

void GameFlowManager::OnClickInGameGameSettingsPopUp() {
  if (!IsValid() || !HasStateAuthority()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby || !lobby->IsValid()) return;
  lobby->RPC_HostOpenedGameSettingsPopUp(lobby->currentSelectedGameIndex, false, true);
  // While this is set, the host's phase machine does not advance. It is released by a selection
  // event below or by the start of a new level.
  if (gameLogic) gameLogic->IsPaused = true;
}

void GameFlowManager::OnOnLevelSelectionEvent(LevelSelectionEvent event) {
  // The pause is written by the host alone; on other peers the event has no effect here.
  if (!LocalPlayerInGame() || !HasStateAuthority() || !IsValid() || !gameLogic) return;
  switch (event) {
    case LevelSelectionEvent::Opened:
      gameLogic->IsPaused = true;
      break;
    case LevelSelectionEvent::SelectionMade:
    case LevelSelectionEvent::ClosedWithoutSelection:
      gameLogic->IsPaused = false;
      break;
    // Changes nothing, because the pause was already settled by SelectionMade or
    // ClosedWithoutSelection.
    case LevelSelectionEvent::JustClosed:
      break;
    default:
      engine::LogError(
          engine::text::Format("[ClosestAnswer] obj: level selection event {0} is "
                               "out of range",
                               static_cast<int32_t>(event)));
      break;
  }
}

// --- RPC bodies

void GameFlowManager::ChangeAppState(GamePhase phase) {
  // The phase comes from the network and may hold a number outside the enum, so it is tested as an
  // integer before anything uses it as a phase.
  const int32_t value = static_cast<int32_t>(phase);
  if (value < 0 || value > static_cast<int32_t>(GamePhase::End)) {
    refusals_.Warn(GetApp(), net::PlayerRef(),
                   engine::text::Format("RPC_ChangeAppState ignored: phase {0}", value));
    return;
  }
  if (!LocalPlayerInGame()) return;
  if (auto* phases = GameManager::I()) phases->ChangeGameState(phase);
}

void GameFlowManager::LoadLevelRpc(int32_t themeIndex, int32_t levelIndex, float startDelay) {
  // The finite test is needed because NaN compares false with both limits and would slip through
  // them. A delay of 0 or 60 is accepted, 60.5 is refused.
  if (themeIndex < 0 || levelIndex < 0 || levelIndex >= BundleCount(themeIndex) ||
      !std::isfinite(startDelay) || startDelay < 0 || startDelay > kMaxStartDelay) {
    refusals_.Warn(GetApp(), net::PlayerRef(),
                   engine::text::Format("RPC_LoadLevel ignored: theme {0}, level {1}, delay {2}",
                                        themeIndex, levelIndex, startDelay));
    return;
  }
  if (!LocalPlayerInGame() || !gameLogic) return;
  // Each peer in the game looks up the bundle in its own themes, so only indices travel and the
  // questions themselves do not.
  if (const QuestionBundle* bundle = Bundle(themeIndex, levelIndex))
    gameLogic->LoadNextLevel(*bundle, startDelay);
}

void GameFlowManager::ShowNextLevelAnim() {
  if (nextLevelAnimUI) nextLevelAnimUI->OpenPage();
}

}  // namespace game::ClosestAnswer

/*
 * Carries a level choice from the host to the peers, turns the end of a level into saved progress,
 * and separately fades the scene's fog. The host sends one RPC for the phase and one for the
 * level; a receiving peer checks that its player is in the game, finds the level by its two
 * indices and hands it to GameLogic, while the host also records the indices in networked fields.
 * Opening the settings popup or the level selection pauses the rounds through GameLogic's
 * networked IsPaused. Both components subscribe in Start and remove their handlers in OnDisable,
 * since those handlers capture this.
 */
#include "games/draw_it/game_flow_manager.h"

#include <algorithm>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/level_progress.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_analytics.h"
#include "engine/render/light.h"
#include "engine/text.h"
#include "engine/tween_ease.h"
#include "games/draw_it/game_logic.h"

namespace game::DrawIt {

GameFlowManager* GameFlowManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameFlowManager>() : nullptr;
}

void GameFlowManager::Awake() {
  GetApp().SetSingleton<GameFlowManager>(this);
}

void GameFlowManager::Start() {
  // The stored source and the flag below keep a second call from adding the handlers twice.
  if (gameLogic && !levelEndedSource_) {
    levelEndedSource_ = gameLogic;
    levelEndedSubscription_ = gameLogic->OnLevelEnded.Add([this] { GameLogicOnOnLevelEnded(); });
  }
  if (EventManager* events = EventManager::I(); events && !levelSelectionSubscribed_) {
    levelSelectionSubscription_ = events->OnLevelSelectionEvent.Add(
        [this](LevelSelectionEvent e) { OnOnLevelSelectionEvent(e); });
    levelSelectionSubscribed_ = true;
  }
}

void GameFlowManager::OnDisable() {
  Unsubscribe();
}

void GameFlowManager::Unsubscribe() {
  // The stored pointer is used only while GameLogic::I() still returns it, so a logic that is no
  // longer the current one is not dereferenced.
  if (levelEndedSource_ && GameLogic::I() == levelEndedSource_)
    levelEndedSource_->OnLevelEnded.Remove(levelEndedSubscription_);
  levelEndedSource_ = nullptr;
  if (levelSelectionSubscribed_)
    if (EventManager* events = EventManager::I())
      events->OnLevelSelectionEvent.Remove(levelSelectionSubscription_);
  levelSelectionSubscribed_ = false;
}

void GameFlowManager::InitializeGame() {
  if (gameLogic) gameLogic->InitGameLogic();
}

const ThemeLevel* GameFlowManager::FindLevel(int themeIndex, int levelIndex) const {
  if (themeIndex < 0 || themeIndex >= static_cast<int>(themes.size())) return nullptr;
  const auto& levels = themes[static_cast<size_t>(themeIndex)].levels;
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<size_t>(levelIndex)];
}

void GameFlowManager::LoadInRoundLogic(int themeIndex, int levelIndex, float startDelay) {
  if (!gameLogic) return;
  const ThemeLevel* level = FindLevel(themeIndex, levelIndex);
  if (!level) {
    engine::LogError(
        engine::text::Format("[DrawIt] Theme {0} has no level {1}; the level keeps no prompts.",
                             themeIndex, levelIndex));
    // An unknown level is still loaded, as an empty one, so the round logic does not carry on with
    // the level it held before.
    gameLogic->LoadLevel(ThemeLevel{}, startDelay);
    return;
  }
  gameLogic->LoadLevel(*level, startDelay);
}

void GameFlowManager::LoadLevel(int themeIndex, int levelIndex) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  // Only the host writes the networked indices; the other peers just load the level locally.
  if (HasStateAuthority()) {
    CurrentThemeIndex = themeIndex;
    CurrentLevelIndex = levelIndex;
  }
  LoadInRoundLogic(themeIndex, levelIndex, -1);
}

void GameFlowManager::OnNewLevelSelected(int themeIndex, int levelIndex) {
  if (!HasStateAuthority()) return;
  // Both RPCs target all peers including the host, so the host loads the level through
  // LoadLevelBody like everyone else. The delay of 1 second lies inside the range accepted there.
  RPC_ChangeAppState(GamePhase::Game);
  RPC_LoadLevel(themeIndex, levelIndex, 1.0f);
}

void GameFlowManager::ChangeAppStateBody(GamePhase phase) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  int32_t v = static_cast<int32_t>(phase);
  // The phase arrives over the network, so its number is checked before use. The check relies on
  // End being the highest value: a phase placed after it would be ignored here.
  if (v < 0 || v > static_cast<int32_t>(GamePhase::End)) return;
  if (auto* phases = GetApp().Singleton<GameManager>()) phases->ChangeGameState(phase);
}

void GameFlowManager::LoadLevelBody(int32_t themeIndex, int32_t levelIndex, float startDelay) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  if (HasStateAuthority()) {
    CurrentThemeIndex = themeIndex;
    CurrentLevelIndex = levelIndex;
  }
  // Written as a negated range so that NaN fails it too, since comparisons with NaN are false. A
  // delay of 1 passes; 75, -3 and NaN become -1, the value LoadLevel uses.
  if (!(startDelay >= 0.0f && startDelay <= 60.0f)) startDelay = -1;
  LoadInRoundLogic(themeIndex, levelIndex, startDelay);
}

void GameFlowManager::OnClickInGameGameSettingsPopUp() {
  if (!HasStateAuthority()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby) return;
  lobby->RPC_HostOpenedGameSettingsPopUp(lobby->currentSelectedGameIndex, false, true);
  // The pause is lifted in OnOnLevelSelectionEvent, once a selection is made or the popup closes
  // without one.
  if (gameLogic) gameLogic->IsPaused = true;
}

void GameFlowManager::OnOnLevelSelectionEvent(LevelSelectionEvent e) {
  if (!PlayerRegistry::IsLocalPlayerInGame() || !HasStateAuthority() || !gameLogic) return;
  switch (e) {
    case LevelSelectionEvent::Opened:
      gameLogic->IsPaused = true;
      break;
    case LevelSelectionEvent::SelectionMade:
    case LevelSelectionEvent::ClosedWithoutSelection:
      gameLogic->IsPaused = false;
      break;
    // JustClosed leaves the pause as it is; the two cases above decide when play goes on.
    case LevelSelectionEvent::JustClosed:
      break;
  }
}

void GameFlowManager::GameLogicOnOnLevelEnded() {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby) return;
  int theme = lobby->currentSelectedThemeIndex, level = lobby->currentSelectedLevelIndex;
  // Indices count from 0 and saved level numbers from 1, so finishing level index 4 saves 5.
  SaveLevelProgress(level + 1);
  if (theme >= 0 && theme < static_cast<int>(themes.size()) &&
      level < static_cast<int>(themes[static_cast<size_t>(theme)].levels.size()))
    GetApp().GetPlatform().Analytics().AddProgressionEvent(
        engine::ProgressionStatus::Complete,
        engine::text::Format("DrawIt_T{0}_L{1}", theme, level));
}

void GameFlowManager::SaveLevelProgress(int levelNumber) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  game::SaveLevelProgress(GetApp(), levelNumber);
}

// --- Fog

void EnvironmentManager::Start() {
  GameLogic* logic = GameLogic::I();
  if (!logic) return;
  source_ = logic;
  stateSubscription_ = logic->OnInLevelStateChanged.Add([this](DrawItInLevelState s) {
    // Other states leave the fog as it is.
    if (s == DrawItInLevelState::LevelStart) SetFog(20, 25, 1);
  });
  stageSubscription_ = logic->OnResultSequenceStageChanged.Add([this](bool, bool, bool reset) {
    if (reset)
      SetFog(20, 25, 1);
    else
      SetFog(6, 8, 1);
  });
}

void EnvironmentManager::OnDisable() {
  // As in GameFlowManager, the handlers are removed only from a logic that is still the current
  // one.
  if (source_ && GameLogic::I() == source_) {
    source_->OnInLevelStateChanged.Remove(stateSubscription_);
    source_->OnResultSequenceStageChanged.Remove(stageSubscription_);
  }
  source_ = nullptr;
  // Stops a fade still in progress, so it does not go on changing the render settings after this
  // component is disabled.
  fog_.Kill();
}

void EnvironmentManager::SetFog(float min, float max, float duration) {
  // The old fade is killed first, or two tweens would write the same distances. The new one starts
  // from the current distances, so a fade cut short continues without a jump.
  fog_.Kill();
  engine::App& app = GetApp();
  engine::RenderSettings& settings = engine::GetRenderSettings(app);
  float start0 = settings.fogStartDistance, end0 = settings.fogEndDistance;
  engine::App* appPtr = &app;
  fog_ = app.Tweens()
             .Float(0, 1, duration,
                    [appPtr, start0, end0, min, max](float t) {
                      t = std::clamp(t, 0.0f, 1.0f);
                      engine::RenderSettings& s = engine::GetRenderSettings(*appPtr);
                      // Going from 20/25 to 6/8, t = 0.5 gives 13 and 16.5. With t clamped to
                      // 0..1, the distances stay between their start and target values.
                      s.fogStartDistance = start0 + t * (min - start0);
                      s.fogEndDistance = end0 + t * (max - end0);
                    })
             .SetEase(engine::Ease::InOutSine)
             .SetId("game");
}

}  // namespace game::DrawIt

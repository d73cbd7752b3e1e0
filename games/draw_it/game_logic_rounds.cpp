// The state cycle of GameLogic: level start, the host's tick, the state-change broadcast and
// each state's local reaction, the countdown, the camera moves and the judging scan.

#include <algorithm>

#include "core/app/audio_service.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/tween_ease.h"
#include "games/draw_it/drawing_canvas.h"
#include "games/draw_it/game_flow_manager.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/world_drawing_canvas.h"
#include "net/network_runner.h"

namespace game::DrawIt {

// Returns null when no app is running, so callers need a check. The instance is the one that
// registered itself in Awake.
GameLogic* GameLogic::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameLogic>() : nullptr;
}

void GameLogic::Awake() {
  GetApp().SetSingleton<GameLogic>(this);
}

void GameLogic::OnDestroy() {
  StopScanAnims();
}

// The gate for host-only work. The object and its validity are tested before authority and runner,
// and the methods that pass it can use Runner() without a further null check.
bool GameLogic::IsHostLive() const {
  return Object() && IsValid() && HasStateAuthority() && Runner();
}

// --- Level load and start

void GameLogic::LoadLevel(const ThemeLevel& level, float startDelay) {
  // A negative delay keeps the present levelStartDelay; zero is a real value and starts without a
  // wait.
  if (startDelay >= 0) levelStartDelay = startDelay;
  currentLevel = level;
  hasLevel = true;
  // The area environment comes first, since players are then bound to the new level and
  // FixedUpdateNetwork does not tick without it. StartLevel returns early on peers other than the
  // host, but OnLevelStart fires for every caller.
  SpawnPlayerAreaEnvironment();
  RebindSpawnedPlayersToCurrentLevel();
  StartLevel();
  GameFlowManager* flow = GameFlowManager::I();
  OnLevelStart.Invoke(flow ? flow->CurrentLevelIndex.Get() : 0);
}

// Blank prompts do not use up a place. With a limit of 3, the list "cat", "", "dog", "sun", "car"
// yields cat, dog and sun.
void GameLogic::BuildRuntimePromptList() {
  _runtimePrompts.clear();
  if (!hasLevel) return;
  for (const std::string& p : currentLevel.drawPrompts) {
    if (static_cast<int>(_runtimePrompts.size()) >= promptsPerLevel) break;
    if (!engine::text::IsNullOrWhiteSpace(p)) _runtimePrompts.push_back(p);
  }
}

std::string GameLogic::GetPromptByIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(_runtimePrompts.size())) return {};
  return _runtimePrompts[static_cast<size_t>(index)];
}

void GameLogic::StartLevel() {
  if (!IsHostLive()) return;
  BuildRuntimePromptList();
  // Checked before any round state is touched, so a level without prompts leaves state and timers
  // as they were.
  if (_runtimePrompts.empty()) {
    engine::LogError("[DrawIt] No prompt found in level or prompt data.");
    return;
  }
  IsPaused = false;
  CurrentPromptIndex = 0;
  CurrentResultRevealIndex = 0;
  IsWaitingForPostRoundContinue = false;
  IsPostRoundCameraResetStage = false;
  _drawingSubmittedPlayers.clear();
  DrawingSubmitCount = 0;
  _syncedSubmitCount = _syncedSubmitTotal = 0;
  _isWaitingAiResult = _aiResultsPrepared = false;
  ++_judgeRequest;  // an answer still on its way belongs to the level left
  ClearRoundResults();
  // A timer left from an earlier phase would otherwise expire in the new level and push it on too
  // soon.
  PhaseTimer = net::TickTimer::None();
  EvaluatingMinTimer = net::TickTimer::None();
  ResultAdvanceDelayTimer = net::TickTimer::None();
  ResetResultAdvanceRequests();
  RPC_ResetScores();
  ChangeInLevelState(DrawItInLevelState::LevelStart);
  PhaseTimer = net::TickTimer::CreateFromSeconds(*Runner(), levelStartDelay);
}

// The broadcast carries the indices and the waiting flag as they are at this moment, so callers
// must update those fields before calling.
void GameLogic::ChangeInLevelState(DrawItInLevelState newState) {
  if (!IsHostLive()) return;
  NetworkedState = newState;
  RPC_OnStateChanged(newState, CurrentPromptIndex, CurrentResultRevealIndex,
                     IsWaitingForPostRoundContinue);
}

void GameLogic::StartPromptFlow() {
  if (_runtimePrompts.empty() || CurrentPromptIndex < 0 || CurrentPromptIndex >= PromptCount())
    return;
  ChangeInLevelState(DrawItInLevelState::PromptDisplay);
  PhaseTimer = net::TickTimer::CreateFromSeconds(*Runner(), promptDisplayTime);
}

// --- Host tick

void GameLogic::FixedUpdateNetwork() {
  if (!IsHostLive() || !currentPlayerAreaEnvironment || IsPaused) return;
  HostTick();
}

void GameLogic::HostTick() {
  net::NetworkRunner& runner = *Runner();
  // Measured in app time, not with a tick timer. The flag is cleared before the fallback scores
  // are prepared, so a wait that ran out is handled once and not again on the next tick.
  if (_isWaitingAiResult &&
      GetApp().GetTime().time - _aiWaitStartTime >= static_cast<double>(aiTimeoutDuration)) {
    engine::LogWarning("[DrawIt] AI evaluation timeout. Fallback scores will be used.");
    _isWaitingAiResult = false;
    PrepareFallbackAiResults();
  }
  DrawItInLevelState state = NetworkedState;
  // Two conditions end this phase: the minimum time and prepared results. A quick answer still
  // waits for the timer, and a slow one holds the phase open after it. A timer that is not running
  // counts as passed.
  if (state == DrawItInLevelState::Evaluating) {
    bool minPassed = EvaluatingMinTimer.Get().ExpiredOrNotRunning(runner);
    if (minPassed && _aiResultsPrepared) CompleteEvaluationAndEnterResultDisplay();
    return;
  }
  if (state != DrawItInLevelState::ResultDisplay) {
    if (PhaseTimer.Get().IsRunning() && PhaseTimer.Get().Expired(runner)) {
      // Cleared before the switch because the cases start the timer of the next phase; clearing it
      // afterwards would wipe that new timer and stall the cycle.
      PhaseTimer = net::TickTimer::None();
      switch (state) {
        case DrawItInLevelState::LevelStart:
        case DrawItInLevelState::NextPrompt:
          StartPromptFlow();
          break;
        case DrawItInLevelState::PromptDisplay:
          ChangeInLevelState(DrawItInLevelState::Drawing);
          PhaseTimer = net::TickTimer::CreateFromSeconds(runner, drawingTime);
          break;
        case DrawItInLevelState::Drawing:
          EnterEvaluatingPhase();
          break;
        default:
          break;
      }
    }
    return;
  }
  ResultDisplayTick();
}

// --- Every peer

void GameLogic::Update() {
  // Runs on each peer, not only the host, and reports the seconds left in the current timed phase.
  // Without a running PhaseTimer no event is sent.
  if (!PlayerRegistry::IsLocalPlayerInGame() || IsPaused || !Runner()) return;
  if (!PhaseTimer.Get().IsRunning()) return;
  if (std::optional<float> left = PhaseTimer.Get().RemainingTime(*Runner()))
    OnTimerUpdated.Invoke(*left);
}

void GameLogic::OnStateChangedBody(DrawItInLevelState newState, int32_t promptIndex,
                                   int32_t revealIndex, bool waiting) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  // The value comes over the network, so it is checked before any field is written; an unknown
  // state leaves the peer as it was.
  if (!IsValidState(static_cast<int32_t>(newState))) {
    WarnAboutPeer(net::PlayerRef::None(),
                  engine::text::Format("[DrawIt] Ignored unknown state {0}.",
                                       static_cast<int32_t>(newState)));
    return;
  }
  currentInLevelState = newState;
  CurrentPromptIndex = promptIndex;
  CurrentResultRevealIndex = revealIndex;
  IsWaitingForPostRoundContinue = waiting;
  _localRequestedResultAdvance = false;
  _localRequestedResultRevealIndex = -1;
  // StartLevel builds the list only on the host, so other peers build theirs here. The empty check
  // also covers a peer whose first state message is a later one than LevelStart.
  if (newState == DrawItInLevelState::LevelStart || _runtimePrompts.empty())
    BuildRuntimePromptList();
  CurrentPrompt = GetPromptByIndex(CurrentPromptIndex);
  engine::LogInfo(engine::text::Format("[DrawIt] State {0}, prompt {1}/{2}: {3}",
                                       StateName(newState), CurrentPromptIndex.Get() + 1,
                                       PromptCount(), CurrentPrompt));
  // Listeners hear of the new state before the switch runs, so boards are not yet cleared and no
  // reveal is raised. The fields set above are already current for them.
  OnInLevelStateChanged.Invoke(newState);
  switch (newState) {
    case DrawItInLevelState::LevelStart:
      CurrentPrompt = GetPromptByIndex(CurrentPromptIndex);
      break;
    case DrawItInLevelState::PromptDisplay:
      if (currentPlayerAreaEnvironment)
        MoveCam(currentPlayerAreaEnvironment->camStartPos,
                currentPlayerAreaEnvironment->camStartRot);
      CurrentPrompt = GetPromptByIndex(CurrentPromptIndex);
      OnPromptChanged.Invoke(CurrentPrompt, CurrentPromptIndex, PromptCount());
      break;
    case DrawItInLevelState::Drawing:
      CurrentPrompt = GetPromptByIndex(CurrentPromptIndex);
      SetDrawingStateForLocalAuthority(true);
      ClearDrawingBoards();
      break;
    case DrawItInLevelState::Evaluating:
      SetDrawingStateForLocalAuthority(false);
      PlayScanAnims();
      break;
    case DrawItInLevelState::ResultDisplay:
      StopScanAnims();
      SetDrawingStateForLocalAuthority(false);
      // Must come before RaiseCurrentReveal, which finds its player through the frozen order. The
      // host also needs it for AdvanceResultSequence to know how many reveals there are.
      FreezeRevealOrder();
      OnRoundResultsReady.Invoke(_lastRoundResults);
      RaiseCurrentReveal();
      RaiseResultSequenceStageChanged();
      break;
    case DrawItInLevelState::NextPrompt:
      SetDrawingStateForLocalAuthority(false);
      break;
    case DrawItInLevelState::LevelEnd:
      HandleLevelEnd();
      break;
  }
}

void GameLogic::SetDrawingStateForLocalAuthority(bool canDraw) {
  if (PlayerController* local = localPlayerController.Get()) local->SetCanDraw(canDraw);
}

void GameLogic::ClearDrawingBoards() {
  if (drawingCanvas) drawingCanvas->ClearCanvas();
  for (PlayerController* p : LivePlayers())
    if (p->worldCanvas) p->worldCanvas->ClearCanvas();
}

// --- Camera and scan

void GameLogic::MoveCam(glm::vec3 position, glm::quat rotation) {
  // Tweens still running from an earlier move would keep writing to the same transform and fight
  // the new ones. Both new tweens last one second with the same easing, so position and rotation
  // arrive together.
  camMoveTween.Kill();
  camRotateTween.Kill();
  if (!mainCam) return;
  engine::Transform* t = &mainCam->GetTransform();
  engine::TweenManager& tweens = GetApp().Tweens();
  camMoveTween = tweens
                     .To<glm::vec3>([t] { return t->Position(); },
                                    [t](glm::vec3 p) { t->SetPosition(p); }, position, 1.0f)
                     .SetEase(engine::Ease::InOutSine)
                     .SetTarget(&mainCam->GetObject());
  camRotateTween = tweens
                       .To<glm::quat>([t] { return t->Rotation(); },
                                      [t](glm::quat q) { t->SetRotation(q); }, rotation, 1.0f)
                       .SetEase(engine::Ease::InOutSine)
                       .SetTarget(&mainCam->GetObject());
}

void GameLogic::PlayScanAnims() {
  if (auto* audio = Audio::AudioService::I()) {
    // The loop is started under this object's instance ID, and StopScanAnims has to pass the same
    // ID to end it.
    audio->StartLoop(Audio::LoopSoundType::Di_Analyze, GetInstanceID(), 1, 1, -1);
    scanLoopPlaying_ = true;
  }
  if (scanRoutine_) StopRoutine(scanRoutine_);
  scanRoutine_ = StartRoutine(ScanRoutine());
}

void GameLogic::StopAreaScanParticles(bool clear) {
  if (!currentPlayerAreaEnvironment) return;
  for (PlayerArea* area : currentPlayerAreaEnvironment->PlayerAreas)
    if (area && area->scanAnimParticle) area->scanAnimParticle->Stop(true, clear);
}

engine::Routine GameLogic::ScanRoutine() {
  if (!currentPlayerAreaEnvironment || currentPlayerAreaEnvironment->PlayerAreas.empty()) co_return;
  // The list is copied because the routine pauses between areas, and a change to the environment's
  // own list in that time would upset the loop.
  std::vector<PlayerArea*> areas = currentPlayerAreaEnvironment->PlayerAreas;
  // A total of 6 seconds over three areas gives 2 seconds each. Areas without a particle effect
  // are skipped without waiting, so one such gap shortens the scan to 4 seconds.
  float perArea = TotalScanDuration / static_cast<float>(areas.size());
  StopAreaScanParticles(false);
  for (PlayerArea* area : areas) {
    if (!area || !area->scanAnimParticle) continue;
    area->scanAnimParticle->Play();
    co_await engine::WaitSeconds(perArea);
    if (area->scanAnimParticle) area->scanAnimParticle->Stop();
  }
}

// The handle alone is not enough: it stays set after the routine has finished by itself, until
// StopScanAnims resets it.
bool GameLogic::IsScanRunning() const {
  return scanRoutine_ && IsRoutineRunning(scanRoutine_);
}

// Can be called with no scan running, as on destroy: the loop flag and the routine handle guard
// their own steps.
void GameLogic::StopScanAnims() {
  if (scanLoopPlaying_)
    if (auto* audio = Audio::AudioService::I())
      audio->StopLoop(Audio::LoopSoundType::Di_Analyze, GetInstanceID());
  scanLoopPlaying_ = false;
  // The reveal cuts the scan short: its routine ends and no area keeps scanning.
  if (scanRoutine_) StopRoutine(scanRoutine_);
  scanRoutine_ = 0;
  StopAreaScanParticles(true);
}

}  // namespace game::DrawIt

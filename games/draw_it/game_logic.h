#pragma once

// The drawing game's round engine. The host walks a level's prompts through a fixed cycle of
// states (prompt, drawing, judging, reveal, next prompt) on tick timers and tells every peer each
// change by one RPC; every peer reacts locally (drawing lock, boards, camera, judging scan) and
// raises the events the HUD, the stations, the name labels and the player controllers follow.
// Its parts: game_logic_rounds.cpp (states), game_logic_judging.cpp (submissions, judge,
// scores), game_logic_reveal.cpp (reveal and level end), game_logic_setup.cpp (players and
// records).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/room/seat_roster.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "games/draw_it/draw_it_types.h"
#include "games/draw_it/judge_protocol.h"
#include "games/draw_it/player_controller.h"
#include "net/network_behaviour.h"
#include "net/network_object.h"
#include "net/player_ref.h"
#include "net/rpc.h"
#include "net/tick_timer.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace game {
class InGameUserDataContainer;
}

namespace game::DrawIt {

class GC_DrawIt;
class PlayerController;
class PlayerArea;
class LevelAreaEnvironment;
class DrawingCanvas;
class DrawItAIEvaluator;

namespace UI {
class UIManager;
}

// The user-facing count of submitted drawings (the one Turkish label of the game).
inline constexpr const char* kSubmitCountLabel = "Hazır: {0}/{1}";

class GameLogic : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static GameLogic* I();
  GameLogic();
  static constexpr float TotalScanDuration = 5.0f;
  // How long a peer waits for the players' controllers before it goes on with those it has.
  static constexpr double kSetUpTimeout = 10;
  // Most draw results one round carries (the room's capacity).
  static constexpr int kMaxResults = 8;

  // --- Replicated (written by the host)
  net::Networked<DrawItInLevelState> NetworkedState{this};
  net::Networked<net::TickTimer> PhaseTimer{this};
  net::Networked<net::TickTimer> EvaluatingMinTimer{this};
  net::Networked<net::TickTimer> ResultAdvanceDelayTimer{this};
  net::Networked<bool> IsPaused{this};
  net::Networked<int32_t> CurrentPromptIndex{this};
  net::Networked<int32_t> CurrentResultRevealIndex{this};
  net::Networked<bool> IsWaitingForPostRoundContinue{this};
  net::Networked<bool> IsPostRoundCameraResetStage{this};
  net::Networked<int32_t> DrawingSubmitCount{this};

  // --- Tuning
  float levelStartDelay = 2;
  float promptDisplayTime = 3;
  float drawingTime = 45;
  float evaluatingMinDuration = 3;
  int promptsPerLevel = 5;
  float resultAdvanceDelayAfterAllReady = 1.2f;
  float aiTimeoutDuration = 25;
  int fallbackAiScore = 50;

  // --- Scene references
  GC_DrawIt* gameController = nullptr;
  net::NetworkPrefabId playerControllerTemplate = 0;
  // Entry k builds the environment for k + 1 players under the given parent.
  std::vector<std::function<LevelAreaEnvironment*(engine::SceneObject& parent)>>
      playerAreaEnvironments;
  UI::UIManager* uiManager = nullptr;
  DrawItAIEvaluator* aiEvaluator = nullptr;
  // Makes a result record under the given parent.
  std::function<InGameUserDataContainer*(engine::SceneObject& parent)> dataContainerTemplate;
  DrawingCanvas* drawingCanvas = nullptr;

  // --- Local state
  DrawItInLevelState currentInLevelState = DrawItInLevelState::LevelStart;
  std::string CurrentPrompt;
  ThemeLevel currentLevel;
  bool hasLevel = false;
  std::vector<std::string> _runtimePrompts;
  LevelAreaEnvironment* currentPlayerAreaEnvironment = nullptr;
  engine::Camera* mainCam = nullptr;
  // In seat order on every peer (PlayerInGameIndex, the station the host gave); a controller
  // leaves the list when it is despawned.
  std::vector<PlayerController*> spawnedPlayers;
  std::vector<InGameUserDataContainer*> allPlayerInGameData;
  InGameUserDataContainer* realPlayerInGameData = nullptr;
  ControllerRef localPlayerController;
  std::vector<DrawItRoundResult> _lastRoundResults;

  // --- Events
  engine::Event<DrawItInLevelState> OnInLevelStateChanged;
  engine::Event<const std::string&, int, int> OnPromptChanged;
  engine::Event<float> OnTimerUpdated;
  engine::Event<int> OnLevelStart;
  engine::Event<int, int> OnDrawingSubmitCountChanged;
  engine::Event<const std::vector<DrawItRoundResult>&> OnRoundResultsReady;
  engine::Event<const DrawItRoundResult&> OnPlayerRankReveal;
  // Result, the revealed player's controller, the camera target (may be null).
  engine::Event<const DrawItRoundResult&, PlayerController*, engine::SceneObject*>
      OnCurrentResultRevealChanged;
  engine::Event<const DrawItRoundResult&, PlayerController*, float> OnResultRevealReadyToAdvance;
  // Waiting for the delay, last prompt of the level, final (camera reset) stage.
  engine::Event<bool, bool, bool> OnResultSequenceStageChanged;
  engine::Event<> OnLevelEnded;
  engine::Event<> OnConfigDoneAndPlayersSpawned;
  engine::Event<int> OnPlayerLeft;

  // --- RPCs (host to all unless noted)
  net::Rpc<DrawItInLevelState, int32_t, int32_t, bool> RPC_OnStateChanged{
      this, "RPC_OnStateChanged", S::StateAuthority, T::All,
      [this](DrawItInLevelState s, int32_t prompt, int32_t reveal, bool waiting) {
        OnStateChangedBody(s, prompt, reveal, waiting);
      }};
  // Any peer to host; the sender is the submitting player.
  net::Rpc<> RPC_RequestDrawingSubmit{
      this, "RPC_RequestDrawingSubmit", S::All, T::StateAuthority,
      [this](const net::RpcInfo& info) { RequestDrawingSubmitBody(info); }};
  net::Rpc<int32_t, int32_t, net::PlayerRef> RPC_NotifyDrawingSubmitCountChanged{
      this, "RPC_NotifyDrawingSubmitCountChanged", S::StateAuthority, T::All,
      [this](int32_t ready, int32_t total, net::PlayerRef submitted) {
        NotifyDrawingSubmitCountChangedBody(ready, total, submitted);
      }};
  // One round result per message (round serial, position in rank order, player, score, rank,
  // nickname, comment), then the completion with the count, before the change to ResultDisplay.
  net::Rpc<int32_t, int32_t, net::PlayerRef, int32_t, int32_t, std::string, std::string>
      RPC_PushRoundResult{
          this, "RPC_PushRoundResult", S::StateAuthority, T::All,
          [this](int32_t round, int32_t position, net::PlayerRef player, int32_t score,
                 int32_t rank, const std::string& nickname, const std::string& comment) {
            PushRoundResultBody(round, position, player, score, rank, nickname, comment);
          }};
  net::Rpc<int32_t, int32_t> RPC_RoundResultsComplete{
      this, "RPC_RoundResultsComplete", S::StateAuthority, T::All,
      [this](int32_t round, int32_t count) { RoundResultsCompleteBody(round, count); }};
  net::Rpc<> RPC_ResetScores{this, "RPC_ResetScores", S::StateAuthority, T::All,
                             [this] { ResetScoresBody(); }};
  // Any peer to all, the sender included; the sender is the player who pressed.
  net::Rpc<> RPC_PlayerClickedContinueButton{
      this, "RPC_PlayerClickedContinueButton", S::All, T::All,
      [this](const net::RpcInfo& info) { return PlayerClickedContinueButtonBody(info); }};
  // Any peer to host: the sender's Next for a reveal step.
  net::Rpc<int32_t> RPC_RequestAdvanceResultSequence{
      this, "RPC_RequestAdvanceResultSequence", S::All, T::StateAuthority,
      [this](int32_t revealIndex, const net::RpcInfo& info) {
        RequestAdvanceResultSequenceBody(revealIndex, info);
      }};
  net::Rpc<int32_t, float, int32_t, int32_t, bool> RPC_NotifyResultAdvanceDelayStarted{
      this, "RPC_NotifyResultAdvanceDelayStarted", S::StateAuthority, T::All,
      [this](int32_t reveal, float delay, int32_t ready, int32_t total, bool resetStage) {
        NotifyResultAdvanceDelayStartedBody(reveal, delay, ready, total, resetStage);
      }};
  net::Rpc<int32_t, int32_t> RPC_NotifyPostRoundCameraResetStageStarted{
      this, "RPC_NotifyPostRoundCameraResetStageStarted", S::StateAuthority, T::All,
      [this](int32_t ready, int32_t total) {
        NotifyPostRoundCameraResetStageStartedBody(ready, total);
      }};
  net::Rpc<int32_t, int32_t, int32_t> RPC_NotifyResultReadyCountChanged{
      this, "RPC_NotifyResultReadyCountChanged", S::StateAuthority, T::All,
      [this](int32_t reveal, int32_t ready, int32_t total) {
        NotifyResultReadyCountChangedBody(reveal, ready, total);
      }};
  net::Rpc<int32_t, bool, int32_t, int32_t> RPC_NotifyRevealChanged{
      this, "RPC_NotifyRevealChanged", S::StateAuthority, T::All,
      [this](int32_t reveal, bool waiting, int32_t ready, int32_t total) {
        NotifyRevealChangedBody(reveal, waiting, ready, total);
      }};

  // --- Rounds (game_logic_rounds.cpp)
  void LoadLevel(const ThemeLevel& level, float startDelay);
  void ChangeInLevelState(DrawItInLevelState newState);
  std::string GetPromptByIndex(int index) const;
  void BuildRuntimePromptList();
  int PromptCount() const { return static_cast<int>(_runtimePrompts.size()); }
  void MoveCam(glm::vec3 position, glm::quat rotation);
  void PlayScanAnims();
  void StopScanAnims();
  void SetDrawingStateForLocalAuthority(bool canDraw);
  void ClearDrawingBoards();
  bool IsScanRunning() const;

  // --- Submissions and judging (game_logic_judging.cpp)
  void RequestDrawingSubmit();
  void AddDrawingSubmitPlayer(net::PlayerRef player);
  int GetDrawingSubmitReadyCount() const;
  int GetDrawingSubmitTotalCount() const;
  void EnterEvaluatingPhase();
  void StartAiEvaluation();
  std::vector<JudgeSubmission> BuildAiSubmissions();
  void OnAiEvaluationCompleted(const std::vector<JudgeVerdict>& verdicts);
  void PrepareFallbackAiResults();
  void SortAndRankLastRoundResults();
  void ApplyRoundScores();
  void CompleteEvaluationAndEnterResultDisplay();
  bool IsWaitingForAiResult() const { return _isWaitingAiResult; }
  bool AreAiResultsPrepared() const { return _aiResultsPrepared; }

  // --- Reveal and level end (game_logic_reveal.cpp)
  void RequestAdvanceResultSequence();
  void AddResultAdvanceReadyPlayer(net::PlayerRef player, int revealIndex);
  bool AreAllSpawnedPlayersReadyForResultAdvance() const;
  void StartResultAdvanceDelay();
  void AdvanceResultSequence();
  void StartPostRoundCameraResetStage();
  void FinishRoundAndAdvance();
  void SyncResultReadyCountToClients();
  void ResetResultAdvanceRequests();
  void ResetAllPlayersNextReadyState() { ResetResultAdvanceRequests(); }
  void RaiseCurrentReveal();
  void RaiseResultRevealReadyToAdvance(float delay);
  void RaiseResultSequenceStageChanged();
  void PlayRoundResultAnimations();
  void HandleLevelEnd();
  bool IsWaitingForResultAdvanceDelay() const { return IsWaitingForPostRoundContinue; }
  bool IsLocalPlayerReadyForResultAdvance() const { return _localRequestedResultAdvance; }
  int GetResultAdvanceReadyCount() const;
  int GetResultAdvanceTotalCount() const;
  const std::set<net::PlayerRef>& GetResultAdvanceReadyPlayers() const {
    return _resultAdvanceReadyPlayers;
  }
  bool IsCurrentResultRevealLastPlayer() const;
  // The reveal order frozen on entering ResultDisplay: the players by area index.
  const std::vector<net::PlayerRef>& RevealOrder() const { return _revealOrder; }
  // The live controller at a reveal position; null when that player has left.
  PlayerController* RevealedPlayerAt(int position) const;
  std::vector<InGameUserDataContainer*> GetFinalRankings() const;
  std::vector<DrawItRankingEntry> GetCurrentRoundRankings() const;
  std::vector<DrawItRankingEntry> GetCurrentTotalRankings() const;

  // --- Set-up and players (game_logic_setup.cpp)
  void InitGameLogic();
  void SpawnPlayerAreaEnvironment();
  void HostSpawnAllPlayerControllers(const std::vector<net::PlayerRef>& players);
  PlayerArea* GetPlayerArea(int index) const;
  void OnPlayerControllerSpawned(PlayerController* controller);
  void OnPlayerControllerDespawned(PlayerController* controller);
  void RebindSpawnedPlayersToCurrentLevel();
  // The entries whose controller still exists, in order.
  std::vector<PlayerController*> ExistingPlayers() const;
  // The controller bound to a station (its PlayerInGameIndex), or null.
  PlayerController* FindControllerAtArea(int areaIndex) const;
  // Those of them with a valid network object.
  std::vector<PlayerController*> LivePlayers() const;
  // The distinct players of the live controllers: who counts for submissions and Next.
  std::vector<net::PlayerRef> GetValidDrawingPlayers() const;
  // The live controller of a player, or null.
  PlayerController* FindLiveController(net::PlayerRef player) const;
  InGameUserDataContainer* FindRecord(net::PlayerRef player) const;
  // The player who sent an RPC (the host's own player when the host sent it).
  net::PlayerRef SenderOf(const net::RpcInfo& info) const;
  // A line about what a peer sent that was refused, within the runner's limits (none: the host).
  void WarnAboutPeer(net::PlayerRef from, const std::string& line) const;
  bool ConfigDone() const { return configDone_; }

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void FixedUpdateNetwork() override;
  void Update() override;

 private:
  // Rounds
  void StartLevel();
  void StartPromptFlow();
  void HostTick();
  void OnStateChangedBody(DrawItInLevelState newState, int32_t promptIndex, int32_t revealIndex,
                          bool waiting);
  engine::Routine ScanRoutine();
  // Stops every station's scan emission (with `clear`, its particles go too).
  void StopAreaScanParticles(bool clear);

  // Judging
  void RequestDrawingSubmitBody(const net::RpcInfo& info);
  void NotifyDrawingSubmitCountChangedBody(int32_t ready, int32_t total, net::PlayerRef submitted);
  void PushRoundResults();
  void PushRoundResultBody(int32_t round, int32_t position, net::PlayerRef player, int32_t score,
                           int32_t rank, const std::string& nickname, const std::string& comment);
  void RoundResultsCompleteBody(int32_t round, int32_t count);
  void ResetScoresBody();
  void ClearRoundResults();

  // Reveal
  net::RpcResult PlayerClickedContinueButtonBody(const net::RpcInfo& info);
  void RequestAdvanceResultSequenceBody(int32_t revealIndex, const net::RpcInfo& info);
  void NotifyResultAdvanceDelayStartedBody(int32_t reveal, float delay, int32_t ready,
                                           int32_t total, bool resetStage);
  void NotifyPostRoundCameraResetStageStartedBody(int32_t ready, int32_t total);
  void NotifyResultReadyCountChangedBody(int32_t reveal, int32_t ready, int32_t total);
  void NotifyRevealChangedBody(int32_t reveal, bool waiting, int32_t ready, int32_t total);
  void FreezeRevealOrder();
  void ResultDisplayTick();
  const DrawItRoundResult* ResultOf(net::PlayerRef player) const;

  // Set-up
  engine::Routine ConfigSequence();
  void OnConfigDone();
  InGameUserDataContainer& NewRecord();
  std::vector<std::string> SeatNames() const;
  SeatRoster<PlayerController> seats_;

  bool IsHostLive() const;

  // Submissions (host)
  std::set<net::PlayerRef> _drawingSubmittedPlayers;
  int _syncedSubmitCount = 0;
  int _syncedSubmitTotal = 0;
  bool _isWaitingAiResult = false;
  double _aiWaitStartTime = 0;
  bool _aiResultsPrepared = false;
  // Host: numbers each judged round; peers: the round whose results are being received and the
  // last one whose totals were added.
  int _roundSerial = 0;
  // Host: numbers each judge request; an answer to another one is dropped.
  int _judgeRequest = 0;
  int _pendingRound = -1;
  std::vector<std::optional<DrawItRoundResult>> _pendingResults;
  int _appliedRound = -1;

  // Reveal
  std::set<net::PlayerRef> _resultAdvanceReadyPlayers;
  std::map<net::PlayerRef, int> _resultAdvanceReadyRevealIndexByPlayer;
  bool _localRequestedResultAdvance = false;
  int _localRequestedResultRevealIndex = -1;
  int _syncedResultReadyCount = 0;
  int _syncedResultTotalCount = 0;
  std::vector<net::PlayerRef> _revealOrder;

  engine::Tween camMoveTween, camRotateTween;
  engine::RoutineHandle scanRoutine_ = 0;
  engine::RoutineHandle configRoutine_ = 0;
  bool configDone_ = false;
  bool scanLoopPlaying_ = false;
};

}  // namespace game::DrawIt

// The end of each round in GameLogic: the results revealed one player at a time, the final
// stage with the round ranking, and the level end.

#include <algorithm>

#include "core/app/game_manager.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/ui_manager.h"
#include "net/network_object.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"

namespace game::DrawIt {

using engine::text::Format;

// --- Reveal order

void GameLogic::FreezeRevealOrder() {
  // Only controllers with both a network object and a player object get a position. The list
  // stores PlayerRefs instead of pointers, so a player who leaves mid-reveal keeps their slot and
  // the positions after it do not shift.
  std::vector<PlayerController*> order;
  for (PlayerController* p : ExistingPlayers())
    if (p->Object() && p->playerObject) order.push_back(p);
  std::stable_sort(order.begin(), order.end(), [](PlayerController* a, PlayerController* b) {
    return a->PlayerInGameIndex.Get() < b->PlayerInGameIndex.Get();
  });
  _revealOrder.clear();
  for (PlayerController* p : order) _revealOrder.push_back(p->Object()->InputAuthority());
}

// Null covers two cases: a position outside the frozen order, and a position whose player no
// longer has a live controller. ResultDisplayTick relies on the second case to step over someone
// who left.
PlayerController* GameLogic::RevealedPlayerAt(int position) const {
  if (position < 0 || position >= static_cast<int>(_revealOrder.size())) return nullptr;
  return FindLiveController(_revealOrder[static_cast<size_t>(position)]);
}

// The pointer refers to an element of _lastRoundResults, so use it at once and do not keep it
// across a change to that list. A player without a row in the round gives null.
const DrawItRoundResult* GameLogic::ResultOf(net::PlayerRef player) const {
  for (const DrawItRoundResult& r : _lastRoundResults)
    if (r.playerRef == player) return &r;
  return nullptr;
}

// With three players in the order this turns true at index 2. An empty order gives false, although
// there is nothing left to reveal.
bool GameLogic::IsCurrentResultRevealLastPlayer() const {
  return !_revealOrder.empty() &&
         CurrentResultRevealIndex >= static_cast<int>(_revealOrder.size()) - 1;
}

// --- Local reveal events

void GameLogic::RaiseCurrentReveal() {
  // Nothing is raised if the player has gone or has no result. A missing area or landing point is
  // milder: both events still fire, with a null target, and only the camera move is left out.
  PlayerController* player = RevealedPlayerAt(CurrentResultRevealIndex);
  if (!player) return;
  const DrawItRoundResult* result = ResultOf(player->Object()->InputAuthority());
  if (!result) return;
  PlayerArea* area = GetPlayerArea(player->PlayerInGameIndex);
  engine::SceneObject* target = area ? area->cameraLandPos : nullptr;
  OnPlayerRankReveal.Invoke(*result);
  OnCurrentResultRevealChanged.Invoke(*result, player, target);
  if (target) MoveCam(target->GetTransform().Position(), target->GetTransform().Rotation());
}

// Tells listeners that the player on show is done and how many seconds remain before the sequence
// moves on. Nothing is timed here; the host's ResultAdvanceDelayTimer does the waiting.
void GameLogic::RaiseResultRevealReadyToAdvance(float delay) {
  PlayerController* player = RevealedPlayerAt(CurrentResultRevealIndex);
  if (!player) return;
  const DrawItRoundResult* result = ResultOf(player->Object()->InputAuthority());
  if (!result) return;
  OnResultRevealReadyToAdvance.Invoke(*result, player, delay);
}

// The second argument says whether this was the last prompt: with three prompts it is true from
// index 2. Handlers also raise this event when only the ready counts changed, so listeners can get
// the same stage repeatedly.
void GameLogic::RaiseResultSequenceStageChanged() {
  OnResultSequenceStageChanged.Invoke(IsWaitingForPostRoundContinue,
                                      CurrentPromptIndex >= PromptCount() - 1,
                                      IsPostRoundCameraResetStage);
}

// --- Next presses

void GameLogic::RequestAdvanceResultSequence() {
  // This tests currentInLevelState, the state this peer has already reacted to, while the host's
  // handlers test NetworkedState. Once the advance delay is running, a press has nothing left to
  // ask for.
  if (!PlayerRegistry::IsLocalPlayerInGame() ||
      currentInLevelState != DrawItInLevelState::ResultDisplay || IsWaitingForPostRoundContinue)
    return;
  // One press counts per reveal. The flag is dropped again on a new reveal, on the camera reset
  // stage and on every accepted state change.
  if (_localRequestedResultAdvance && _localRequestedResultRevealIndex == CurrentResultRevealIndex)
    return;
  PlayerObject* local = PlayerObject::Local();
  if (!local) return;
  _localRequestedResultRevealIndex = CurrentResultRevealIndex;
  _localRequestedResultAdvance = true;
  // The host records its own press directly; other peers send the index they were looking at, so
  // the host can tell which reveal the press was meant for.
  if (HasStateAuthority()) {
    AddResultAdvanceReadyPlayer(local->Owner(), CurrentResultRevealIndex);
    if (AreAllSpawnedPlayersReadyForResultAdvance()) StartResultAdvanceDelay();
  } else {
    RPC_RequestAdvanceResultSequence(CurrentResultRevealIndex);
  }
}

void GameLogic::RequestAdvanceResultSequenceBody(int32_t revealIndex, const net::RpcInfo& info) {
  if (NetworkedState != DrawItInLevelState::ResultDisplay || IsWaitingForPostRoundContinue) return;
  net::PlayerRef sender = SenderOf(info);
  if (sender.IsNone()) return;
  // A press can cross an advance on its way. If it was made for reveal 1 and arrives when the host
  // is at 2, it must not count as ready for a player its sender has not yet seen.
  if (revealIndex != CurrentResultRevealIndex) {
    WarnAboutPeer(
        sender,
        Format("[DrawIt] Ignored stale client ready request. Player: {0}, RequestRevealIndex: {1}, "
               "CurrentRevealIndex: {2}",
               sender.ToString(), revealIndex, CurrentResultRevealIndex.Get()));
    return;
  }
  if (!FindLiveController(sender)) return;
  AddResultAdvanceReadyPlayer(sender, revealIndex);
  if (AreAllSpawnedPlayersReadyForResultAdvance()) StartResultAdvanceDelay();
}

// Local and remote presses both end here, so the state and index checks are made again for either
// path. The index is stored beside the player because AreAllSpawnedPlayersReadyForResultAdvance
// compares it with the current reveal.
void GameLogic::AddResultAdvanceReadyPlayer(net::PlayerRef player, int revealIndex) {
  if (!IsHostLive() || NetworkedState != DrawItInLevelState::ResultDisplay ||
      IsWaitingForPostRoundContinue || player.IsNone())
    return;
  if (revealIndex != CurrentResultRevealIndex) {
    WarnAboutPeer(player,
                  Format("[DrawIt] Ignored stale ready request. Player: {0}, RequestRevealIndex: "
                         "{1}, CurrentRevealIndex: {2}",
                         player.ToString(), revealIndex, CurrentResultRevealIndex.Get()));
    return;
  }
  _resultAdvanceReadyPlayers.insert(player);
  _resultAdvanceReadyRevealIndexByPlayer[player] = revealIndex;
  SyncResultReadyCountToClients();
}

// The host counts its own set; other peers do not hold that set and answer with the last number
// the host sent them.
int GameLogic::GetResultAdvanceReadyCount() const {
  if (HasStateAuthority()) return static_cast<int>(_resultAdvanceReadyPlayers.size());
  return _syncedResultReadyCount;
}

int GameLogic::GetResultAdvanceTotalCount() const {
  if (HasStateAuthority()) return static_cast<int>(GetValidDrawingPlayers().size());
  return _syncedResultTotalCount;
}

// The reveal index travels with the counts so that a receiver already at another reveal can
// discard them. The host stores the same numbers in its synced fields.
void GameLogic::SyncResultReadyCountToClients() {
  if (!IsHostLive()) return;
  int ready = static_cast<int>(_resultAdvanceReadyPlayers.size());
  int total = static_cast<int>(GetValidDrawingPlayers().size());
  _syncedResultReadyCount = ready;
  _syncedResultTotalCount = total;
  RPC_NotifyResultReadyCountChanged(CurrentResultRevealIndex, ready, total);
}

void GameLogic::NotifyResultReadyCountChangedBody(int32_t reveal, int32_t ready, int32_t total) {
  if (!PlayerRegistry::IsLocalPlayerInGame() ||
      currentInLevelState != DrawItInLevelState::ResultDisplay)
    return;
  if (reveal != CurrentResultRevealIndex) {
    WarnAboutPeer(
        net::PlayerRef::None(),
        Format("[DrawIt] Ignored stale ready count. CountRevealIndex: {0}, CurrentRevealIndex: {1}",
               reveal, CurrentResultRevealIndex.Get()));
    return;
  }
  _syncedResultReadyCount = ready;
  _syncedResultTotalCount = total;
  RaiseResultSequenceStageChanged();
}

// Loops over the players present now, not over those who pressed, so someone who left stops
// holding up the rest. An empty list returns false, as otherwise a room with no valid players
// would count as all ready.
bool GameLogic::AreAllSpawnedPlayersReadyForResultAdvance() const {
  if (NetworkedState != DrawItInLevelState::ResultDisplay || IsWaitingForPostRoundContinue)
    return false;
  std::vector<net::PlayerRef> players = GetValidDrawingPlayers();
  if (players.empty()) return false;
  for (net::PlayerRef p : players) {
    if (!_resultAdvanceReadyPlayers.count(p)) return false;
    auto it = _resultAdvanceReadyRevealIndexByPlayer.find(p);
    if (it == _resultAdvanceReadyRevealIndexByPlayer.end() ||
        it->second != CurrentResultRevealIndex)
      return false;
  }
  return true;
}

// --- The host's sequence

void GameLogic::ResultDisplayTick() {
  // HostTick hands over control only in ResultDisplay and after the IsHostLive check, so Runner()
  // is not null here.
  net::NetworkRunner& runner = *Runner();
  // During the delay only the timer can move the sequence on; readiness and missing players are
  // not looked at until it has expired.
  if (IsWaitingForPostRoundContinue) {
    if (ResultAdvanceDelayTimer.Get().IsRunning() &&
        ResultAdvanceDelayTimer.Get().Expired(runner)) {
      ResultAdvanceDelayTimer = net::TickTimer::None();
      AdvanceResultSequence();
    }
    return;
  }
  // A player who left is skipped: the reveal moves past that position at once.
  if (!IsPostRoundCameraResetStage && !_revealOrder.empty() &&
      !RevealedPlayerAt(CurrentResultRevealIndex)) {
    // Each tick passes at most one missing position, so two leavers in a row take two ticks. If
    // the missing player was the last in the order, this call opens the camera reset stage.
    AdvanceResultSequence();
    return;
  }
  // Checked each tick as well as on each press, because the last player who had not pressed may
  // leave, and then no further press arrives to trigger the delay.
  if (AreAllSpawnedPlayersReadyForResultAdvance()) StartResultAdvanceDelay();
}

void GameLogic::StartResultAdvanceDelay() {
  // Both a press and the tick can find everyone ready. IsWaitingForPostRoundContinue makes the
  // first call win, so a second one cannot restart the timer.
  if (!IsHostLive() || NetworkedState != DrawItInLevelState::ResultDisplay ||
      IsWaitingForPostRoundContinue)
    return;
  float delay = IsPostRoundCameraResetStage ? 0.25f : resultAdvanceDelayAfterAllReady;
  IsWaitingForPostRoundContinue = true;
  ResultAdvanceDelayTimer = net::TickTimer::CreateFromSeconds(*Runner(), delay);
  int n = static_cast<int>(GetValidDrawingPlayers().size());
  // Both counters take the same number, so every peer shows a full count during the delay, such as
  // 4 of 4.
  _syncedResultReadyCount = _syncedResultTotalCount = n;
  RPC_NotifyResultAdvanceDelayStarted(CurrentResultRevealIndex, delay, n, n,
                                      IsPostRoundCameraResetStage);
}

void GameLogic::NotifyResultAdvanceDelayStartedBody(int32_t reveal, float delay, int32_t ready,
                                                    int32_t total, bool resetStage) {
  if (!PlayerRegistry::IsLocalPlayerInGame() ||
      currentInLevelState != DrawItInLevelState::ResultDisplay)
    return;
  if (reveal != CurrentResultRevealIndex) {
    WarnAboutPeer(net::PlayerRef::None(),
                  Format("[DrawIt] Ignored stale advance delay start. DelayRevealIndex: {0}, "
                         "CurrentRevealIndex: {1}",
                         reveal, CurrentResultRevealIndex.Get()));
    return;
  }
  // Setting the flag on each peer makes RequestAdvanceResultSequence turn down further presses
  // while the host's delay runs.
  IsWaitingForPostRoundContinue = true;
  IsPostRoundCameraResetStage = resetStage;
  _syncedResultReadyCount = ready;
  _syncedResultTotalCount = total;
  // In the camera reset stage no single player is on show, so only the general stage event is
  // raised.
  if (!resetStage) RaiseResultRevealReadyToAdvance(delay);
  RaiseResultSequenceStageChanged();
}

// With three players the index goes 0, 1, 2, then one call opens the camera reset stage and the
// next ends the round. An empty order skips both steps and ends the round at once.
void GameLogic::AdvanceResultSequence() {
  if (!IsHostLive()) return;
  IsWaitingForPostRoundContinue = false;
  ResultAdvanceDelayTimer = net::TickTimer::None();
  int n = static_cast<int>(_revealOrder.size());
  if (n > 0 && CurrentResultRevealIndex < n - 1) {
    CurrentResultRevealIndex = CurrentResultRevealIndex + 1;
    IsPostRoundCameraResetStage = false;
    // Old presses are cleared before the broadcast, so each reveal has to be confirmed afresh and
    // peers start again from 0 ready.
    ResetResultAdvanceRequests();
    RPC_NotifyRevealChanged(CurrentResultRevealIndex, false, 0,
                            static_cast<int>(GetValidDrawingPlayers().size()));
    return;
  }
  if (n > 0 && !IsPostRoundCameraResetStage) {
    StartPostRoundCameraResetStage();
    return;
  }
  FinishRoundAndAdvance();
}

void GameLogic::NotifyRevealChangedBody(int32_t reveal, bool waiting, int32_t ready,
                                        int32_t total) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  // The index has to be stored before RaiseCurrentReveal, which uses it to look up the player and
  // the result.
  CurrentResultRevealIndex = reveal;
  IsWaitingForPostRoundContinue = waiting;
  IsPostRoundCameraResetStage = false;
  _syncedResultReadyCount = ready;
  _syncedResultTotalCount = total;
  _localRequestedResultAdvance = false;
  _localRequestedResultRevealIndex = -1;
  RaiseCurrentReveal();
  RaiseResultSequenceStageChanged();
}

void GameLogic::StartPostRoundCameraResetStage() {
  if (!IsHostLive() || NetworkedState != DrawItInLevelState::ResultDisplay) return;
  IsPostRoundCameraResetStage = true;
  IsWaitingForPostRoundContinue = false;
  ResultAdvanceDelayTimer = net::TickTimer::None();
  // The index stays on the last player in this stage, so presses left over from that reveal would
  // still match it and end the stage immediately. Clearing them forces a new round of presses.
  ResetResultAdvanceRequests();
  int total = static_cast<int>(GetValidDrawingPlayers().size());
  _syncedResultReadyCount = 0;
  _syncedResultTotalCount = total;
  RPC_NotifyPostRoundCameraResetStageStarted(0, total);
}

void GameLogic::NotifyPostRoundCameraResetStageStartedBody(int32_t ready, int32_t total) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  IsPostRoundCameraResetStage = true;
  IsWaitingForPostRoundContinue = false;
  _syncedResultReadyCount = ready;
  _syncedResultTotalCount = total;
  // The reveal index has not changed since the last player, so without this reset a new press here
  // would be dropped as a repeat.
  _localRequestedResultAdvance = false;
  _localRequestedResultRevealIndex = -1;
  if (currentPlayerAreaEnvironment)
    MoveCam(currentPlayerAreaEnvironment->camStartPos, currentPlayerAreaEnvironment->camStartRot);
  PlayRoundResultAnimations();
  RaiseResultSequenceStageChanged();
}

// Runs on each peer for the live players. If several rows hold rank 1, each of those players gets
// the win animation, one second late; a player without a result plays neither.
void GameLogic::PlayRoundResultAnimations() {
  for (PlayerController* p : LivePlayers()) {
    const DrawItRoundResult* result = ResultOf(p->Object()->InputAuthority());
    if (!result) continue;
    if (result->rank == 1)
      p->PlayWinAnimWithDelay(1.0f);
    else
      p->PlayLoseAnimation();
  }
}

void GameLogic::FinishRoundAndAdvance() {
  if (!IsHostLive()) return;
  ResetResultAdvanceRequests();
  SyncResultReadyCountToClients();
  IsPostRoundCameraResetStage = false;
  // With three prompts, finishing index 2 ends the level, while index 0 or 1 leads to another
  // prompt.
  if (CurrentPromptIndex >= PromptCount() - 1) {
    ChangeInLevelState(DrawItInLevelState::LevelEnd);
    return;
  }
  CurrentResultRevealIndex = 0;
  IsWaitingForPostRoundContinue = false;
  ResultAdvanceDelayTimer = net::TickTimer::None();
  // The index must go up before ChangeInLevelState, because the state broadcast carries it and
  // peers pick their prompt text from it.
  CurrentPromptIndex = CurrentPromptIndex + 1;
  ChangeInLevelState(DrawItInLevelState::NextPrompt);
  // NextPrompt is only a short pause: when these 0.05 seconds are over, HostTick calls
  // StartPromptFlow.
  PhaseTimer = net::TickTimer::CreateFromSeconds(*Runner(), 0.05f);
}

// The ready set, counters and delay timer belong to the host and are reset only there. The local
// press flags are cleared on whichever peer makes the call.
void GameLogic::ResetResultAdvanceRequests() {
  if (HasStateAuthority()) {
    _resultAdvanceReadyPlayers.clear();
    _resultAdvanceReadyRevealIndexByPlayer.clear();
    _syncedResultReadyCount = 0;
    _syncedResultTotalCount = static_cast<int>(GetValidDrawingPlayers().size());
    ResultAdvanceDelayTimer = net::TickTimer::None();
  }
  _localRequestedResultAdvance = false;
  _localRequestedResultRevealIndex = -1;
}

// A sender without a live controller is refused. The click is accepted even when there is no
// uiManager to show it, so the result says who clicked, not that the display changed.
net::RpcResult GameLogic::PlayerClickedContinueButtonBody(const net::RpcInfo& info) {
  net::PlayerRef sender = SenderOf(info);
  if (sender.IsNone() || !FindLiveController(sender)) return net::RpcResult::Refused;
  if (uiManager) uiManager->UpdateConsentUIReadyStates(FindRecord(sender));
  return net::RpcResult::Accepted;
}

// --- Level end

void GameLogic::HandleLevelEnd() {
  // Reached through OnStateChangedBody, so it runs on each peer whose local player is in the game,
  // not just on the host.
  SetDrawingStateForLocalAuthority(false);
  OnLevelEnded.Invoke();
  if (auto* phases = GetApp().Singleton<GameManager>()) phases->ChangeGameState(GamePhase::End);
  std::vector<InGameUserDataContainer*> ranking = GetFinalRankings();
  std::string totals;
  for (InGameUserDataContainer* r : ranking)
    totals += (totals.empty() ? "" : ", ") + r->nickName + " " +
              std::to_string(static_cast<int>(r->score));
  engine::LogInfo("[DrawIt] Level ended. Totals: " + totals);
  // Cut only after the log line is written: the log lists everyone, the end screen gets the top
  // three at most.
  if (ranking.size() > 3) ranking.resize(3);
  if (Ui_EndGame* end = Ui_EndGame::I())
    end->ShowEndGameUi(std::vector<const InGameUserDataContainer*>(ranking.begin(), ranking.end()));
}

// Null records are left out. The sort is stable, so players with equal scores keep their order
// from allPlayerInGameData.
std::vector<InGameUserDataContainer*> GameLogic::GetFinalRankings() const {
  std::vector<InGameUserDataContainer*> out;
  for (InGameUserDataContainer* r : allPlayerInGameData)
    if (r) out.push_back(r);
  std::stable_sort(
      out.begin(), out.end(),
      [](InGameUserDataContainer* a, InGameUserDataContainer* b) { return a->score > b->score; });
  return out;
}

namespace {

// Falls back to avatar 0 when the player has left or the stored index is negative, so ranking rows
// stay usable for people no longer in the room.
int AvatarOf(const GameLogic& logic, net::PlayerRef player) {
  PlayerController* c = logic.FindLiveController(player);
  if (!c || !c->playerObject) return 0;
  return std::max(0, c->playerObject->AvatarIndex.Get());
}

// Equal scores share a rank and the next score skips ahead: 90, 80, 80, 70 become ranks 1, 2, 2,
// 4. The nickname settles only the order inside a tie, not the rank.
std::vector<DrawItRankingEntry> RankRows(std::vector<DrawItRankingEntry> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const DrawItRankingEntry& a, const DrawItRankingEntry& b) {
                     if (a.score != b.score) return a.score > b.score;
                     return a.nickname < b.nickname;
                   });
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i].rank =
        i > 0 && rows[i].score == rows[i - 1].score ? rows[i - 1].rank : static_cast<int>(i) + 1;
  return rows;
}

}  // namespace

std::vector<DrawItRankingEntry> GameLogic::GetCurrentRoundRankings() const {
  std::vector<DrawItRankingEntry> rows;
  for (const DrawItRoundResult& r : _lastRoundResults)
    rows.push_back({r.nickname, r.score, 0, AvatarOf(*this, r.playerRef)});
  return RankRows(std::move(rows));
}

// Lists the players of the last round by their running total. Someone without a record falls back
// to the round score. Totals are cut to whole numbers before ranking, so a difference in the
// fraction counts as a tie.
std::vector<DrawItRankingEntry> GameLogic::GetCurrentTotalRankings() const {
  std::vector<DrawItRankingEntry> rows;
  for (const DrawItRoundResult& r : _lastRoundResults) {
    InGameUserDataContainer* record = FindRecord(r.playerRef);
    int score = record ? static_cast<int>(record->score) : r.score;
    rows.push_back({r.nickname, score, 0, AvatarOf(*this, r.playerRef)});
  }
  return RankRows(std::move(rows));
}

}  // namespace game::DrawIt

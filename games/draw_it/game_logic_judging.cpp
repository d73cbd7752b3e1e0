// The middle of each round in GameLogic: submissions, the judge request, the round results and
// the totals.

#include <algorithm>
#include <map>

#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/text.h"
#include "games/draw_it/draw_it_ai_evaluator.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/text_limits.h"
#include "games/draw_it/world_drawing_canvas.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game::DrawIt {

namespace {

// The first text goes to a player for whom the judge's answer holds no verdict, the second to all
// results of a round scored without the judge.
constexpr const char* kResultMissing = "AI result was missing.";
constexpr const char* kEvaluationFailed = "AI evaluation could not be completed.";

// Callers must check Object() and playerObject first, as both are dereferenced here. A score of
// 130 becomes 100 and -5 becomes 0; the rank is filled in later by SortAndRankLastRoundResults.
DrawItRoundResult MakeResult(PlayerController& controller, int score, std::string comment) {
  DrawItRoundResult r;
  r.playerRef = controller.Object()->InputAuthority();
  r.nickname = CutUtf8(controller.playerObject->Nickname->Value(), kMaxResultNicknameBytes);
  r.score = std::clamp(score, 0, 100);
  r.comment = CutUtf8(comment, kMaxCommentBytes);
  return r;
}

}  // namespace

// --- Submissions

void GameLogic::RequestDrawingSubmit() {
  if (!PlayerRegistry::IsLocalPlayerInGame() ||
      currentInLevelState != DrawItInLevelState::Drawing || !PlayerObject::Local())
    return;
  // Drawing is locked at once, without waiting for the host's reply to the request.
  if (PlayerController* local = localPlayerController.Get()) local->SetCanDraw(false);
  RPC_RequestDrawingSubmit();
}

void GameLogic::RequestDrawingSubmitBody(const net::RpcInfo& info) {
  // A request that arrives after drawing has ended is dropped. The player is taken from the RPC's
  // sender, not from an argument, so a peer can submit only for itself.
  if (NetworkedState != DrawItInLevelState::Drawing) return;
  net::PlayerRef sender = SenderOf(info);
  if (sender.IsNone() || !FindLiveController(sender)) return;
  AddDrawingSubmitPlayer(sender);
}

void GameLogic::AddDrawingSubmitPlayer(net::PlayerRef player) {
  if (!IsHostLive() || NetworkedState != DrawItInLevelState::Drawing || player.IsNone()) return;
  // A set, so a repeated request does not raise the count. With three players, one player pressing
  // twice still gives 1 of 3, and the third distinct player ends the phase early.
  _drawingSubmittedPlayers.insert(player);
  int ready = static_cast<int>(_drawingSubmittedPlayers.size());
  int total = static_cast<int>(GetValidDrawingPlayers().size());
  DrawingSubmitCount = ready;
  _syncedSubmitCount = ready;
  _syncedSubmitTotal = total;
  RPC_NotifyDrawingSubmitCountChanged(ready, total, player);
  // The total is counted afresh from the live controllers and may be below the number of stored
  // submissions, hence >= and not ==.
  if (ready >= total) {
    PhaseTimer = net::TickTimer::None();
    EnterEvaluatingPhase();
  }
}

void GameLogic::NotifyDrawingSubmitCountChangedBody(int32_t ready, int32_t total,
                                                    net::PlayerRef submitted) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  _syncedSubmitCount = ready;
  _syncedSubmitTotal = total;
  PlayerController* local = localPlayerController.Get();
  if (local && local->Object() && local->Object()->InputAuthority() == submitted)
    local->SetCanDraw(false);
  OnDrawingSubmitCountChanged.Invoke(ready, total);
}

int GameLogic::GetDrawingSubmitReadyCount() const {
  // The host counts from its own set; other peers return the numbers last received by RPC.
  if (HasStateAuthority()) return static_cast<int>(_drawingSubmittedPlayers.size());
  return _syncedSubmitCount;
}

int GameLogic::GetDrawingSubmitTotalCount() const {
  if (HasStateAuthority()) return static_cast<int>(GetValidDrawingPlayers().size());
  return _syncedSubmitTotal;
}

// --- Judging (host)

void GameLogic::EnterEvaluatingPhase() {
  if (!IsHostLive()) return;
  _drawingSubmittedPlayers.clear();
  DrawingSubmitCount = 0;
  // Cleared before judging starts, because both ways of preparing results return at once while it
  // is set.
  _aiResultsPrepared = false;
  _isWaitingAiResult = false;
  CurrentResultRevealIndex = 0;
  IsWaitingForPostRoundContinue = false;
  IsPostRoundCameraResetStage = false;
  ResultAdvanceDelayTimer = net::TickTimer::None();
  ResetResultAdvanceRequests();
  ChangeInLevelState(DrawItInLevelState::Evaluating);
  EvaluatingMinTimer = net::TickTimer::CreateFromSeconds(*Runner(), evaluatingMinDuration);
  // Started last, after the change to Evaluating, since OnAiEvaluationCompleted ignores verdicts
  // that come in any other state.
  StartAiEvaluation();
}

std::vector<JudgeSubmission> GameLogic::BuildAiSubmissions() {
  std::vector<JudgeSubmission> out;
  for (PlayerController* p : ExistingPlayers()) {
    if (!p->playerObject || !p->worldCanvas) continue;
    // A board with nothing drawn is not sent: its player gets the missing-result score.
    if (p->worldCanvas->IsBlank()) continue;
    std::vector<uint8_t> png = p->worldCanvas->ExportPNG();
    if (png.empty()) continue;
    // The player's Index goes along as the id by which OnAiEvaluationCompleted matches a verdict
    // back to its player.
    out.push_back({p->playerObject->Index, p->playerObject->Nickname->Value(), std::move(png)});
  }
  return out;
}

void GameLogic::StartAiEvaluation() {
  if (!aiEvaluator) {
    engine::LogWarning("[DrawIt] aiEvaluator is null. Fallback scores will be used.");
    // Without a judge, or with nothing to send, the results are ready before this method returns
    // and _isWaitingAiResult stays false.
    PrepareFallbackAiResults();
    return;
  }
  std::vector<JudgeSubmission> submissions = BuildAiSubmissions();
  if (submissions.empty()) {
    engine::LogWarning("[DrawIt] No AI submission found. Fallback scores will be used.");
    PrepareFallbackAiResults();
    return;
  }
  _isWaitingAiResult = true;
  _aiWaitStartTime = GetApp().GetTime().time;
  // An answer belongs to the request it was asked for; a late one for an earlier round (or a
  // level left since) is dropped.
  int request = ++_judgeRequest;
  aiEvaluator->EvaluateAll(std::move(submissions), GetPromptByIndex(CurrentPromptIndex),
                           [this, request](const std::vector<JudgeVerdict>& verdicts) {
                             // If request 4 is pending when PrepareFallbackAiResults raises the
                             // counter to 5, the answer still carries 4 and is dropped.
                             if (request != _judgeRequest) return;
                             OnAiEvaluationCompleted(verdicts);
                           });
}

void GameLogic::OnAiEvaluationCompleted(const std::vector<JudgeVerdict>& verdicts) {
  // The last check keeps a second answer from adding the same round's scores to the totals again.
  if (!IsHostLive() || NetworkedState != DrawItInLevelState::Evaluating || _aiResultsPrepared)
    return;
  _isWaitingAiResult = false;
  _lastRoundResults.clear();
  // Holds pointers into verdicts, so it must not outlive this call. When an id occurs more than
  // once the highest score wins, and on a tie the first: 40, 70, 70 keeps the second entry.
  std::map<int, const JudgeVerdict*> best;
  for (const JudgeVerdict& v : verdicts) {
    auto it = best.find(v.id);
    if (it == best.end() || v.score > it->second->score) best[v.id] = &v;
  }
  // Goes through the players, not the verdicts: a player without a verdict still gets a result,
  // and a verdict for an unknown id is ignored.
  for (PlayerController* p : ExistingPlayers()) {
    if (!p->Object() || !p->playerObject) continue;
    auto it = best.find(p->playerObject->Index);
    if (it != best.end())
      _lastRoundResults.push_back(MakeResult(*p, it->second->score, it->second->comment));
    else
      _lastRoundResults.push_back(MakeResult(*p, fallbackAiScore, kResultMissing));
  }
  // Sorting comes before pushing, because the position in the list and the rank are both sent to
  // the peers.
  SortAndRankLastRoundResults();
  ApplyRoundScores();
  PushRoundResults();
  _aiResultsPrepared = true;
}

void GameLogic::PrepareFallbackAiResults() {
  if (!IsHostLive() || _aiResultsPrepared) return;
  ++_judgeRequest;  // the judge's answer, if it still comes, is too late
  _lastRoundResults.clear();
  for (PlayerController* p : ExistingPlayers()) {
    if (!p->Object() || !p->playerObject) continue;
    _lastRoundResults.push_back(MakeResult(*p, fallbackAiScore, kEvaluationFailed));
  }
  SortAndRankLastRoundResults();
  ApplyRoundScores();
  PushRoundResults();
  _aiResultsPrepared = true;
}

void GameLogic::SortAndRankLastRoundResults() {
  // Higher scores come first and equal ones go by nickname; if those match too, the stable sort
  // keeps the order of the players. Ranks are not shared: 80, 80, 60 gives 1, 2, 3.
  std::stable_sort(_lastRoundResults.begin(), _lastRoundResults.end(),
                   [](const DrawItRoundResult& a, const DrawItRoundResult& b) {
                     if (a.score != b.score) return a.score > b.score;
                     return a.nickname < b.nickname;
                   });
  for (size_t i = 0; i < _lastRoundResults.size(); ++i)
    _lastRoundResults[i].rank = static_cast<int>(i) + 1;
}

// Adds to the host's records only; the other peers add the same scores in
// RoundResultsCompleteBody. A result whose player has no record is skipped.
void GameLogic::ApplyRoundScores() {
  for (const DrawItRoundResult& r : _lastRoundResults)
    if (InGameUserDataContainer* record = FindRecord(r.playerRef))
      record->score += static_cast<float>(r.score);
}

// The results go one per message, so names and comments of any length stay under the message
// limit, then a completion before the change to ResultDisplay.
void GameLogic::PushRoundResults() {
  ++_roundSerial;
  _appliedRound = _roundSerial;  // the host added the totals in ApplyRoundScores
  // Receivers refuse positions from kMaxResults up, so the list is cut here. Ten results would
  // send positions 0 to 7 and a count of 8, leaving out the two ranked lowest.
  int n = std::min(static_cast<int>(_lastRoundResults.size()), kMaxResults);
  for (int i = 0; i < n; ++i) {
    const DrawItRoundResult& r = _lastRoundResults[static_cast<size_t>(i)];
    RPC_PushRoundResult(_roundSerial, i, r.playerRef, r.score, r.rank, r.nickname, r.comment);
  }
  RPC_RoundResultsComplete(_roundSerial, n);
}

void GameLogic::PushRoundResultBody(int32_t round, int32_t position, net::PlayerRef player,
                                    int32_t score, int32_t rank, const std::string& nickname,
                                    const std::string& comment) {
  // The host already holds the finished list, so only the other peers gather it from messages.
  if (!PlayerRegistry::IsLocalPlayerInGame() || HasStateAuthority()) return;
  if (position < 0 || position >= kMaxResults) {
    engine::LogWarning(
        engine::text::Format("[DrawIt] Ignored round result at position {0}.", position));
    return;
  }
  // The first message of another round throws away whatever was gathered before. The slots are
  // made in advance, so each result is stored by its position and a gap can be noticed later.
  if (round != _pendingRound) {
    _pendingRound = round;
    _pendingResults.assign(static_cast<size_t>(kMaxResults), std::nullopt);
  }
  DrawItRoundResult r;
  r.playerRef = player;
  r.score = std::clamp(score, 0, 100);
  r.rank = rank;
  r.nickname = CutUtf8(nickname, kMaxResultNicknameBytes);
  r.comment = CutUtf8(comment, kMaxCommentBytes);
  _pendingResults[static_cast<size_t>(position)] = std::move(r);
}

void GameLogic::RoundResultsCompleteBody(int32_t round, int32_t count) {
  if (!PlayerRegistry::IsLocalPlayerInGame() || HasStateAuthority()) return;
  // Complete means the same round, a count in range and each of the first count slots filled. With
  // a count of 3 and only positions 0 and 2 received, slot 1 is empty and the list is refused.
  bool whole = round == _pendingRound && count >= 0 && count <= kMaxResults;
  for (int i = 0; whole && i < count; ++i)
    whole = _pendingResults[static_cast<size_t>(i)].has_value();
  // A round without results sends only the completion, so _pendingRound never took its number. It
  // is accepted here and empties the list.
  if (count == 0 && round != _pendingRound) whole = true;
  if (!whole) {
    engine::LogWarning(engine::text::Format(
        "[DrawIt] Round {0} results arrived incomplete; the previous results stay.", round));
    return;
  }
  _lastRoundResults.clear();
  for (int i = 0; i < count; ++i)
    _lastRoundResults.push_back(std::move(*_pendingResults[static_cast<size_t>(i)]));
  _pendingResults.clear();
  _pendingRound = -1;
  // A round delivered again replaces the list but does not add its scores a second time.
  if (round == _appliedRound) return;
  _appliedRound = round;
  for (const DrawItRoundResult& r : _lastRoundResults)
    if (InGameUserDataContainer* record = FindRecord(r.playerRef))
      record->score += static_cast<float>(r.score);
}

void GameLogic::ClearRoundResults() {
  // _roundSerial and _appliedRound are left alone, so numbering goes on and a round already
  // counted is still recognised.
  _lastRoundResults.clear();
  _pendingResults.clear();
  _pendingRound = -1;
}

void GameLogic::ResetScoresBody() {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  for (InGameUserDataContainer* record : allPlayerInGameData)
    if (record) record->score = 0;
  ClearRoundResults();
  CurrentPrompt.clear();
  CurrentPromptIndex = 0;
  CurrentResultRevealIndex = 0;
  IsWaitingForPostRoundContinue = false;
  IsPostRoundCameraResetStage = false;
  ResultAdvanceDelayTimer = net::TickTimer::None();
  _localRequestedResultAdvance = false;
  // Reveal steps count from 0, so -1 stands for no step requested.
  _localRequestedResultRevealIndex = -1;
  _syncedResultReadyCount = 0;
  _syncedResultTotalCount = 0;
}

void GameLogic::CompleteEvaluationAndEnterResultDisplay() {
  // The state check makes a repeated call do nothing once the round has moved on to ResultDisplay.
  if (!IsHostLive() || NetworkedState != DrawItInLevelState::Evaluating) return;
  _aiResultsPrepared = false;
  _isWaitingAiResult = false;
  EvaluatingMinTimer = net::TickTimer::None();
  PhaseTimer = net::TickTimer::None();
  ResultAdvanceDelayTimer = net::TickTimer::None();
  CurrentResultRevealIndex = 0;
  IsWaitingForPostRoundContinue = false;
  IsPostRoundCameraResetStage = false;
  // The requests are cleared first, so the count sent next is that of the new reveal, and it goes
  // out before the change of state.
  ResetResultAdvanceRequests();
  SyncResultReadyCountToClients();
  ChangeInLevelState(DrawItInLevelState::ResultDisplay);
}

}  // namespace game::DrawIt

/*
 * Plays a level as a chain of timed phases that the host decides and the other peers follow.
 * InitGameLogic builds the stage and has the host spawn the seats; ConfigSequence waits for them
 * and gives each a score record. From StartLevel on, FixedUpdateNetwork acts whenever PhaseTimer
 * runs out, and ChangeInLevelState sends the new phase to StateChanged, which informs listeners
 * and updates the screens. Answers and ready notices can replace the running timer with a short
 * one. The lists allPlayerInGameData and recordSeats_ run in parallel and must be changed
 * together.
 */
#include "games/closest_answer/game_logic.h"

#include <algorithm>
#include <string>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/room/game_loader.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/seat_records.h"
#include "core/room/set_up_wait.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/text.h"
#include "games/closest_answer/answer_ranking.h"
#include "games/closest_answer/environment_manager.h"
#include "games/closest_answer/gc_closest_answer.h"
#include "games/closest_answer/numpad_ui.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/question_ui.h"
#include "games/closest_answer/stage_math.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"

namespace game::ClosestAnswer {

GameLogic* GameLogic::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameLogic>() : nullptr;
}

void GameLogic::Awake() {
  GetApp().SetSingleton<GameLogic>(this);
}

void GameLogic::OnDestroy() {
  // Leaves the registration alone if another instance has taken it over.
  if (GetApp().Singleton<GameLogic>() == this) GetApp().SetSingleton<GameLogic>(nullptr);
}

bool GameLogic::LocalPlayerInGame() const {
  return PlayerRegistry::IsLocalPlayerInGame();
}

// An unknown player, or one whose seat is no longer valid, counts as not a bot.
bool GameLogic::IsBotRef(net::PlayerRef player) const {
  for (PlayerController* seat : spawnedPlayers)
    if (seat->IsValid() && seat->Object()->InputAuthority() == player) return seat->isAi;
  return false;
}

// --- Seating

GameLogic::GameLogic()
    : seats_(spawnedPlayers,
             [](const PlayerController& seat) { return seat.PlayerInGameIndex.Get(); }) {}

std::vector<PlannedSeat> GameLogic::SeatPlan() {
  std::vector<net::PlayerRef> players;
  for (PlayerObject* player : PlayerRegistry::Players()) players.push_back(player->Ref);
  // Players past kMaxSeats get no seat. Bots are added only for a lone player, so two or more
  // people play without them.
  if (players.size() > kMaxSeats) players.resize(kMaxSeats);
  return PlanSeats(players, players.size() == 1 ? kSoloBots : 0, kBotIds);
}

void GameLogic::InitGameLogic() {
  const std::vector<PlannedSeat> plan = SeatPlan();
  std::vector<net::PlayerRef> list;
  for (const PlannedSeat& seat : plan) list.push_back(seat.authority);
  // Comes before the spawning, because SeatPose asks the stage for each seat's place.
  if (environmentManager) environmentManager->InitializeEnvironment(list, this);
  if (HasStateAuthority()) HostSpawnAllPlayerControllers(plan);
  StartRoutine(ConfigSequence());
}

void GameLogic::SeatPose(int seat, glm::vec3& position, glm::quat& rotation) const {
  const glm::vec3 centre = spawnPoint ? spawnPoint->Position() : glm::vec3(0);
  engine::Transform* at =
      environmentManager ? environmentManager->GetPlayerSpawnPosition(seat) : nullptr;
  position = at ? at->Position() : glm::vec3(0);
  // A seat looks level towards spawnPoint, or towards the origin without one. If no flat direction
  // can be had, the identity rotation is used.
  rotation = FlatLookRotation(centre - position).value_or(glm::quat(1, 0, 0, 0));
}

void GameLogic::HostSpawnAllPlayerControllers(const std::vector<PlannedSeat>& plan) {
  // The controller is dereferenced for the spawning below, so without one no seats are made.
  if (!gameController) return;
  SeatSpawn spawn;
  spawn.templateId = playerController;
  spawn.tag = "[ClosestAnswer]";
  spawn.where = [this](const PlannedSeat& seat, glm::vec3& position, glm::quat& rotation) {
    SeatPose(seat.seat, position, rotation);
  };
  // Fills in the seat's own fields. The index is the vital one: OnPlayerControllerSpawned files
  // the seat under it and refuses an index out of range. The pose is worked out again here, so it
  // matches the one given by `where`.
  spawn.writeSeat = [this](net::NetworkObject& o, const PlannedSeat& seat) {
    if (auto* pc = o.GetBehaviour<PlayerController>()) {
      glm::vec3 position;
      glm::quat rotation;
      SeatPose(seat.seat, position, rotation);
      pc->PlayerInGameIndex = seat.seat;
      pc->SpawnPos = position;
      pc->SpawnRot = rotation;
      pc->isAi = seat.bot;
    }
  };
  SpawnSeats(*gameController, plan, spawn);
}

engine::Routine GameLogic::ConfigSequence() {
  SetUpWait wait;
  wait.tag = "[ClosestAnswer]";
  wait.timeoutSeconds = kSetUpTimeout;
  wait.arrivedSeats = [this] { return seats_.Seats(); };
  // Bots, and seats whose player object is not there yet, are listed by seat index, such as "bot
  // 2".
  wait.whoIsThere = [this] {
    std::vector<std::string> names;
    for (PlayerController* seat : spawnedPlayers)
      names.push_back(!seat->isAi && seat->playerObject
                          ? seat->playerObject->Nickname->Value()
                          : "bot " + std::to_string(seat->PlayerInGameIndex.Get()));
    return names;
  };
  co_await WaitForSeats(gameController, std::move(wait));
  GameLoader* loader = GameLoader::Instance();
  // The wait may last long enough for the loader to move on to another game. Set-up is finished
  // only if this controller is still the current one.
  if (!gameController || !loader || loader->currentGameController != gameController) co_return;
  OnConfigDone();
}

void GameLogic::OnPlayerControllerSpawned(PlayerController* pc) {
  // A repeated notice for a known seat is dropped silently; an index out of range, or one that
  // seats_ will not take, is logged.
  if (!pc || seats_.Contains(pc)) return;
  const int seat = pc->PlayerInGameIndex;
  if (seat < 0 || seat >= kMaxSeats || !seats_.Add(pc)) {
    engine::LogWarning(engine::text::Format("[ClosestAnswer] Seat with index {0} ignored", seat));
    return;
  }
  // The numpad is bound to the seat this peer controls, not to the others' seats.
  if (pc->HasInputAuthority() && numpadUI) numpadUI->Initialize(pc);
  // The host's seat index, not this peer's player order, names the seat's place on the stage.
  if (environmentManager && pc->IsValid()) {
    environmentManager->AssignSeat(seat, pc->Object()->InputAuthority());
    if (pc->HasInputAuthority()) environmentManager->FaceSeat(seat);
  }
  // Before set-up is done no record is made here, since OnConfigDone builds them for all seats in
  // one go.
  if (!isConfigDone) return;
  // A seat that comes after the set-up gets its named record at its place.
  const auto at = std::upper_bound(recordSeats_.begin(), recordSeats_.end(), seat);
  // Uses the same offset in both lists. With records for seats 0, 2 and 3, a late seat 1 finds 2
  // as the first larger index, so its record goes to position 1. The search relies on recordSeats_
  // being in ascending order.
  allPlayerInGameData.insert(allPlayerInGameData.begin() + (at - recordSeats_.begin()),
                             &MakeRecord(*pc, pc->HasInputAuthority()));
  // Done last because inserting can invalidate `at`, which the line before still needs for the
  // offset.
  recordSeats_.insert(at, seat);
}

void GameLogic::OnConfigDone() {
  localPlayerController = nullptr;
  for (PlayerController* seat : spawnedPlayers)
    if (seat->HasInputAuthority()) {
      localPlayerController = seat;
      break;
    }
  // Both lists are emptied before they are refilled, so running the set-up again does not double
  // the records.
  ClearSeatRecords(allPlayerInGameData);
  recordSeats_.clear();
  for (PlayerController* seat : spawnedPlayers) {
    allPlayerInGameData.push_back(&MakeRecord(*seat, seat == localPlayerController));
    recordSeats_.push_back(seat->PlayerInGameIndex);
  }
  // Set once the records are complete; from here on a newly spawned seat inserts its own record.
  isConfigDone = true;
  seats_.SetSeated(true);
  // The controller and the listeners are told after the records exist, so they can look them up
  // straight away.
  if (gameController) gameController->OnGameReady();
  OnConfigDoneAndPlayersSpawned.Invoke();
  ReportGameEvent(GetApp(), "quiz ready with " + std::to_string(spawnedPlayers.size()) + " seats");
}

// Callers store the record's address in allPlayerInGameData, so it has to live on after this call;
// it is created on this component's object.
InGameUserDataContainer& GameLogic::MakeRecord(const PlayerController& seat, bool local) {
  InGameUserDataContainer& record =
      dataContainerPrefab ? dataContainerPrefab(GetObject()) : NewSeatRecord(GetObject());
  SeatRecordRules rules;
  rules.botAvatar = -1;
  // A bot is named by its seat number, the same on every peer.
  FillSeatRecord(record, seat, seat.PlayerInGameIndex, seat.isAi, local, rules);
  return record;
}

// Searches by seat index because position and index part ways when a seat is missing: with seats 0
// and 2, the record of seat 2 is at position 1. Gives null when no record matches.
InGameUserDataContainer* GameLogic::RecordOfSeat(int seat) const {
  for (size_t i = 0; i < recordSeats_.size() && i < allPlayerInGameData.size(); ++i)
    if (recordSeats_[i] == seat) return allPlayerInGameData[i];
  return nullptr;
}

void GameLogic::OnPlayerControllerDespawned(NetworkPlayerController* controller) {
  auto* seat = dynamic_cast<PlayerController*>(controller);
  if (!seat || !LocalPlayerInGame()) return;
  // A seat that is not held is ignored, so a second notice has no effect. The seat's record is
  // kept, and a player who left can still appear in the final ranking.
  if (seats_.Remove(seat) < 0) return;
  if (localPlayerController == seat) localPlayerController = nullptr;
  if (HasStateAuthority()) {
    if (seat->IsValid()) {
      const net::PlayerRef player = seat->Object()->InputAuthority();
      // The answer must go with the seat, because AllAnswersReceived compares bare counts. With
      // three seats and two answers, an answered player leaving makes it one of two; with the
      // answer kept, it would read two of two and cut off the player still thinking.
      SubmittedAnswers->Remove(player);
      _answerSubmissionOrder.erase(player);
      if (readyPlayers_.erase(player) > 0)
        ReadyForNextCount = static_cast<int>(readyPlayers_.size());
    }
    // If the one who left was the last without an answer, nobody is left to wait for.
    if (NetworkedState.Get() == InLevelState::Answering && AllAnswersReceived())
      SetPhaseTimer(answerCutTime);
    // One person fewer also lowers the number of ready notices needed, so those already given may
    // now be enough.
    HostCheckAllReadyForNextQuestion();
  }
  OnPlayerLeft.Invoke(seat->PlayerInGameIndex);
}

PlayerController* GameLogic::GetPlayerController(net::PlayerRef player) const {
  for (PlayerController* seat : spawnedPlayers)
    if (seat->IsValid() && seat->Object()->InputAuthority() == player) return seat;
  return nullptr;
}

// Counts people only: PlayerReadyForNext refuses bots, so a threshold that included them could not
// be reached.
int GameLogic::HumanSeatCount() const {
  int humans = 0;
  for (PlayerController* seat : spawnedPlayers)
    if (!seat->isAi) ++humans;
  return humans;
}

// --- Levels

void GameLogic::StartLevel(const QuestionBundle& level) {
  // Checked before anything is stored, so a refused level leaves the present one untouched.
  if (level.questions.empty()) {
    engine::LogError("[ClosestAnswer] A level without questions cannot be played");
    return;
  }
  // Keeps the address rather than a copy, on each peer, so that GetCurrentQuestion works locally.
  // The bundle must outlive the level.
  currentLevelData = &level;
  currentQuestionIndex = 0;
  // From here on the host acts alone; the other peers wait for its RPCs.
  if (!HasStateAuthority()) return;
  // A level picked in the popup may start while the pause is still on, and FixedUpdateNetwork
  // would then never leave LevelStart.
  IsPaused = false;
  NetworkedQuestionIndex = 0;
  RPC_ResetScores();
  ChangeInLevelState(InLevelState::LevelStart);
  SetPhaseTimer(levelStartDelay);
}

void GameLogic::LoadNextLevel(const QuestionBundle& newLevel, float startDelay) {
  // Stored before StartLevel reads it for the timer. The value stays, so a later StartLevel
  // without a delay of its own uses it too.
  if (HasStateAuthority()) levelStartDelay = startDelay;
  currentQuestionIndex = 0;
  StartLevel(newLevel);
}

// NetworkedState is what the host's checks go by. The RPC carries the question index along with
// the state, so a peer takes over both in one step.
void GameLogic::ChangeInLevelState(InLevelState newState) {
  if (!HasStateAuthority() || !LocalPlayerInGame()) return;
  NetworkedState = newState;
  RPC_OnStateChanged(newState, currentQuestionIndex);
}

// Replaces whatever timer is running; this is how a phase is shortened to answerCutTime. Without a
// runner the old timer stays.
void GameLogic::SetPhaseTimer(float seconds) {
  if (net::NetworkRunner* runner = Runner())
    PhaseTimer = net::TickTimer::CreateFromSeconds(*runner, seconds);
}

// --- The host's phase machine

void GameLogic::FixedUpdateNetwork() {
  // A pause holds back the phase change but does not stop PhaseTimer here; a timer that runs out
  // meanwhile takes effect on the first step after the pause.
  if (!HasStateAuthority() || !currentLevelData || IsPaused) return;
  net::NetworkRunner* runner = Runner();
  if (!runner || !PhaseTimer->Expired(*runner)) return;
  // Cleared before the switch so that one expiry causes one change. A phase that sets no new timer
  // then rests until something else sets one.
  PhaseTimer = net::TickTimer::None();
  switch (NetworkedState.Get()) {
    case InLevelState::LevelStart:
    case InLevelState::NextQuestion:
      StartQuestionFlow();
      break;
    case InLevelState::QuestionDisplay:
      ChangeInLevelState(InLevelState::Answering);
      SetPhaseTimer(answeringTime);
      break;
    case InLevelState::Answering:
      // Has to precede the results, so that seats without an answer are ranked as well.
      FillMissingAnswers();
      ReadyForNextCount = 0;
      // Old notices are dropped before ResultDisplay begins, because from then on new ones are
      // accepted. That phase gets no timer here: it lasts until HostCheckAllReadyForNextQuestion
      // sets one.
      readyPlayers_.clear();
      ChangeInLevelState(InLevelState::ResultDisplay);
      CalculateAndSendResults();
      break;
    case InLevelState::ResultDisplay: {
      currentQuestionIndex += 1;
      NetworkedQuestionIndex = currentQuestionIndex;
      // The shorter of the bundle and questionsPerBundle decides. With three questions and a limit
      // of five, `asked` is 3: after the question at index 2 the index becomes 3, 3 < 3 fails and
      // the level ends.
      const int asked =
          std::min(static_cast<int>(currentLevelData->questions.size()), questionsPerBundle);
      if (currentQuestionIndex < asked) {
        ChangeInLevelState(InLevelState::NextQuestion);
        SetPhaseTimer(nextQuestionTime);
      } else {
        // No timer follows, so the machine stands still until the next StartLevel.
        ChangeInLevelState(InLevelState::LevelEnd);
      }
      break;
    }
    case InLevelState::LevelEnd:
      break;
  }
}

void GameLogic::StartQuestionFlow() {
  // Answers, arrival order and ready notices belong to one question and are cleared before the new
  // one is announced. A leftover answer would make RefusesAnswer treat the player's next one as a
  // repeat.
  SubmittedAnswers->Clear();
  ReadyForNextCount = 0;
  readyPlayers_.clear();
  _answerSubmissionOrder.clear();
  _submissionCounter = 0;
  ChangeInLevelState(InLevelState::QuestionDisplay);
  SetPhaseTimer(questionDisplayTime);
}

void GameLogic::FillMissingAnswers() {
  for (PlayerController* seat : spawnedPlayers) {
    if (!seat->IsValid()) continue;
    const net::PlayerRef player = seat->Object()->InputAuthority();
    // The value -1 marks "no answer"; it cannot be mistaken for a submitted one, since negative
    // answers are refused.
    if (!SubmittedAnswers->ContainsKey(player)) SubmittedAnswers->Set(player, -1);
  }
}

void GameLogic::CalculateAndSendResults() {
  const Question* question = GetCurrentQuestion();
  if (!question) return;
  std::vector<SubmittedAnswer> answers;
  for (const auto& [player, answer] : SubmittedAnswers.Get()) {
    auto arrival = _answerSubmissionOrder.find(player);
    // An answer that was filled in has no arrival number. It gets the largest integer and so
    // counts as later than any real submission.
    answers.push_back(
        {player, answer, arrival == _answerSubmissionOrder.end() ? INT32_MAX : arrival->second});
  }
  const float correct = question->correctAnswer;
  // One message goes out for each ranked player; PlayerResult adds the points to the records on
  // each peer.
  for (const AnswerResult& result : RankAnswers(answers, correct))
    RPC_SendPlayerResult(result.player, result.answer, correct, result.points, result.rank);
}

bool GameLogic::AllAnswersReceived() const {
  // Bots count here, unlike in HumanSeatCount, so their answers are waited for too.
  return SubmittedAnswers->Count() >= static_cast<int>(spawnedPlayers.size());
}

void GameLogic::HostCheckAllReadyForNextQuestion() {
  if (!HasStateAuthority() || NetworkedState.Get() != InLevelState::ResultDisplay) return;
  // Does not change the phase itself but sets a short timer, whose expiry leads on from the
  // results. With two people and a bot, two notices are enough.
  if (ReadyForNextCount >= HumanSeatCount()) SetPhaseTimer(answerCutTime);
}

// --- Answers

bool GameLogic::RefusesAnswer(net::PlayerRef player, float answer) {
  // The host is the judge. On other peers false means only "not refused here", not that the answer
  // counts.
  if (!HasStateAuthority()) return false;
  if (!IsAcceptableAnswer(answer)) {
    refusals_.Warn(GetApp(), player,
                   "Answer of " + player.ToString() + " refused: not a number of 0 or more");
    return true;
  }
  // Without a seat the answer would still be counted by AllAnswersReceived and could end the phase
  // too early.
  if (!GetPlayerController(player)) {
    refusals_.Warn(GetApp(), player, "Answer of " + player.ToString() + " refused: no seat");
    return true;
  }
  // Too late, or not the first: the first answer counts.
  return NetworkedState.Get() != InLevelState::Answering || SubmittedAnswers->ContainsKey(player);
}

void GameLogic::OnPlayerSubmittedAnswer(net::PlayerRef player, float answer) {
  if (!LocalPlayerInGame() || NetworkedState.Get() != InLevelState::Answering) return;
  if (RefusesAnswer(player, answer)) return;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::SwingRace_LapFinish, 1, 1, 0.4f);
  // Listeners on each peer in the game learn who answered; the value itself is stored by the host
  // alone, below.
  OnAnswerSubmittedBy.Invoke(player);
  if (!HasStateAuthority()) return;
  // The first accepted answer gets 0, the next 1, and so on; CalculateAndSendResults passes these
  // numbers to the ranking as arrival order.
  _answerSubmissionOrder[player] = _submissionCounter++;
  SubmittedAnswers->Set(player, answer);
  // The last answer replaces the rest of the answering time with answerCutTime.
  if (AllAnswersReceived()) SetPhaseTimer(answerCutTime);
}

// The index can come from an RPC that is checked against kMaxQuestionIndex, not against this
// level's list, so it is tested here and callers must handle null.
const Question* GameLogic::GetCurrentQuestion() const {
  if (!currentLevelData || currentQuestionIndex < 0 ||
      static_cast<size_t>(currentQuestionIndex) >= currentLevelData->questions.size())
    return nullptr;
  return &currentLevelData->questions[static_cast<size_t>(currentQuestionIndex)];
}

// --- RPC bodies

void GameLogic::StateChanged(InLevelState state, int32_t index) {
  // The values come from the network and are checked before the state is used as an enum or the
  // index is stored.
  if (!IsKnownState(state) || index < 0 || index > kMaxQuestionIndex) {
    refusals_.Warn(GetApp(), net::PlayerRef(),
                   engine::text::Format("RPC_OnStateChanged ignored: state {0}, question {1}",
                                        static_cast<int32_t>(state), index));
    return;
  }
  if (!LocalPlayerInGame()) return;
  // Both are set before the listeners and handlers run, because those find the question through
  // currentQuestionIndex.
  currentInLevelState = state;
  currentQuestionIndex = index;
  const bool aboutAQuestion = state != InLevelState::LevelStart && state != InLevelState::LevelEnd;
  ReportGameEvent(GetApp(), aboutAQuestion
                                ? engine::text::Format("quiz question {0} {1}", index + 1,
                                                       InLevelStateName(state))
                                : engine::text::Format("quiz {0}", InLevelStateName(state)));
  // Outside listeners hear of the state before this object's own handler below acts on it.
  OnInLevelStateChanged.Invoke(state);
  switch (state) {
    case InLevelState::LevelStart:
      OnLevelStartState();
      break;
    case InLevelState::QuestionDisplay:
      OnQuestionDisplayState();
      break;
    case InLevelState::ResultDisplay:
      OnResultDisplayState();
      break;
    case InLevelState::LevelEnd:
      OnLevelEndState();
      break;
    case InLevelState::Answering:
    case InLevelState::NextQuestion:
      break;
  }
}

void GameLogic::OnLevelStartState() {
  if (levelText) {
    LobbyInfo* lobby = LobbyInfo::I();
    // Without a valid lobby the label falls back to "Level 1"; index 4 gives "Level 5".
    const int level = lobby && lobby->IsValid() ? lobby->currentSelectedLevelIndex.Get() : 0;
    levelText->text = "Level " + std::to_string(level + 1);
  }
  if (questionUI) questionUI->ShowGetReady();
}

void GameLogic::OnQuestionDisplayState() {
  const Question* question = GetCurrentQuestion();
  if (!question) return;
  OnNewQuestion.Invoke(*question);
  if (questionUI) questionUI->SetQuestion(*question);
}

void GameLogic::OnResultDisplayState() {
  const Question* question = GetCurrentQuestion();
  if (!question) return;
  if (questionUI) questionUI->ShowAnswer(*question);
  std::map<net::PlayerRef, float> answers;
  // Copied into a plain map for the listeners. Seats that gave no answer appear in it with -1.
  for (const auto& [player, answer] : SubmittedAnswers.Get()) answers[player] = answer;
  OnResultsReady.Invoke(answers, question->correctAnswer);
}

void GameLogic::OnLevelEndState() {
  // Comes before the change to the End phase, so progress is saved and reported while the game
  // phase is still on.
  OnLevelEnded.Invoke();
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::End);
  // Sorts a separate list of pointers, since reordering allPlayerInGameData would break its match
  // with recordSeats_.
  std::vector<const InGameUserDataContainer*> ranked;
  for (const InGameUserDataContainer* record : allPlayerInGameData)
    if (record) ranked.push_back(record);
  // Stable, so equal scores keep their order: scores of 3, 5 and 5 in seats 0, 1 and 2 rank the
  // seats 1, 2, 0. The end screen gets the first three at most.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](auto* a, auto* b) { return a->score > b->score; });
  if (ranked.size() > 3) ranked.resize(3);
  if (Ui_EndGame* screen = Ui_EndGame::I()) screen->ShowEndGameUi(ranked);
}

void GameLogic::ResetScores() {
  if (!LocalPlayerInGame()) return;
  for (InGameUserDataContainer* record : allPlayerInGameData)
    if (record) record->score = 0;
  currentQuestionIndex = 0;
}

void GameLogic::PlayerResult(net::PlayerRef player, float, float, int32_t points, int32_t rank) {
  // A rank is either -1 or from 1 to kMaxSeats; 0 is refused. Points may not exceed those of first
  // place.
  if (points < 0 || points > PointsForRank(1) || rank == 0 || rank < -1 || rank > kMaxSeats) {
    refusals_.Warn(
        GetApp(), net::PlayerRef(),
        engine::text::Format("RPC_SendPlayerResult ignored: points {0}, rank {1}", points, rank));
    return;
  }
  if (!LocalPlayerInGame()) return;
  for (InGameUserDataContainer* record : allPlayerInGameData)
    if (record && record->playerRef == player) {
      // Added, not set: the score is the sum over the level's questions until ResetScores clears
      // it.
      record->score += static_cast<float>(points);
      break;
    }
  // Sent even when no record matched, so the reveal does not depend on the records.
  OnPlayerRankReveal.Invoke(player, rank);
}

net::RpcResult GameLogic::PlayerReadyForNext(net::PlayerRef named, const net::RpcInfo& info) {
  net::NetworkRunner* runner = Runner();
  // The sender, never the name it gives: the host's own calls carry no source.
  const net::PlayerRef sender =
      info.Source.IsNone() ? (runner ? runner->LocalPlayer() : net::PlayerRef()) : info.Source;
  if (named != sender)
    refusals_.Warn(GetApp(), sender,
                   "Ready notice of " + sender.ToString() + " named " + named.ToString());
  PlayerController* seat = GetPlayerController(sender);
  // Bots and senders without a seat are turned away on any peer, before listeners hear of them.
  if (!seat || seat->isAi) return net::RpcResult::Refused;
  // The host counts a notice once, while the results show; others go no further.
  if (HasStateAuthority() &&
      (NetworkedState.Get() != InLevelState::ResultDisplay || readyPlayers_.count(sender)))
    return net::RpcResult::Refused;
  OnPlayerClickedContinueToNextQuestion.Invoke(sender);
  // Other peers stop after telling their listeners; counting is left to the host.
  if (!HasStateAuthority()) return net::RpcResult::Accepted;
  readyPlayers_.insert(sender);
  // Taken from the size of the set, so the count cannot drift from the players who are actually in
  // it.
  ReadyForNextCount = static_cast<int>(readyPlayers_.size());
  HostCheckAllReadyForNextQuestion();
  return net::RpcResult::Accepted;
}

// --- Every frame

void GameLogic::Update() {
  if (!LocalPlayerInGame() || IsPaused) return;
  net::NetworkRunner* runner = Runner();
  // A timer that is not running, as during the results before all are ready, sends no updates to
  // listeners.
  if (!runner || !IsValid() || !PhaseTimer->IsRunning()) return;
  if (std::optional<float> left = PhaseTimer->RemainingTime(*runner)) OnTimerUpdated.Invoke(*left);
}

// The loop goes over a copy of the list, because despawning a seat can lead back to
// OnPlayerControllerDespawned, which takes that seat out of spawnedPlayers.
void GameLogic::Despawned(net::NetworkRunner* runner, bool hasState) {
  // Bots have no player to take their seats away: the host despawns every seat with the game.
  if (hasState && runner && runner->IsServer())
    for (PlayerController* seat : std::vector(spawnedPlayers))
      if (seat->IsValid()) runner->Despawn(seat->Object());
  spawnedPlayers.clear();
  localPlayerController = nullptr;
  // With no level set, FixedUpdateNetwork does nothing and GetCurrentQuestion gives null, so the
  // bundle is not read any more.
  currentLevelData = nullptr;
}

}  // namespace game::ClosestAnswer

/*
 * Builds one level at a time from networked objects and keeps the seats, result records and skip
 * votes aligned while characters come and go. InitializeGame starts a build: the state authority
 * removes the old level and spawns the new one, and on every peer with a runner ConfigSequence
 * then waits for the seats and hands over to OnConfigDone. From there the spawn and despawn
 * callbacks edit the three parallel lists at one shared index. A level ends through
 * CheckLevelCompletion or CheckLevelSkip, which on the state authority both call the controller's
 * OnLevelCompleted. Skip votes are collected on the authority and sent out as a whole set, from
 * which each peer rebuilds its own list.
 */
#include "games/trap_platformer/game_logic.h"

#include <algorithm>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/seat_plan.h"
#include "core/room/set_up_wait.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "games/trap_platformer/in_game_ui.h"
#include "games/trap_platformer/level_data.h"
#include "games/trap_platformer/player_controller.h"
#include "games/trap_platformer/replay_data.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

namespace {

// Without a lobby the answer is false, so the completion and skip checks carry on.
bool PopUpOpen() {
  LobbyInfo* lobby = LobbyInfo::I();
  return lobby && lobby->isAnyGameSettingsOpen;
}

}  // namespace

// The roster works on spawnedPlayers itself, keyed by PlayerInGameIndex. That list is declared
// ahead of seats_ in the class, so it already exists when the roster is built.
GameLogic::GameLogic()
    : seats_(spawnedPlayers,
             [](const PlayerController& seat) { return seat.PlayerInGameIndex.Get(); }) {}

void GameLogic::Awake() {
  // The counter only grows. ConfigSequence compares it with the value noted at the start of a
  // build to tell whether a new level object has arrived.
  OnLevelSpawned.Add([this](LevelData*) { ++levelSpawns_; });
  if (auto* events = EventManager::I())
    despawnHandle_ = events->OnPlayerControllerDespawned.Add(
        [this](NetworkPlayerController* c) { OnOnPlayerControllerDespawned(c); });
}

// The subscribed handler captures this object, so it must be removed before the object goes. A
// handle of 0 means there is no subscription, which makes a second call harmless.
void GameLogic::OnDisable() {
  if (despawnHandle_)
    if (auto* events = EventManager::I())
      events->OnPlayerControllerDespawned.Remove(despawnHandle_);
  despawnHandle_ = 0;
}

// --- Building a level

void GameLogic::InitializeGame(const LevelTemplate& levelToLoad) {
  // A wait left over from an earlier build would otherwise run OnConfigDone for the old level in
  // the middle of the new one.
  if (configRoutine_) StopRoutine(configRoutine_);
  configRoutine_ = 0;
  // While this is set, an arriving character only enters the roster and a leaving one triggers no
  // completion check. OnConfigDone clears it after making the records in one go.
  isInitializingLevel = true;
  // Every level seats its players anew: messages naming seats wait for this level's set-up.
  seats_.SetSeated(false);
  net::NetworkRunner* runner = Runner();
  if (!runner) return;
  // The tick at which the build starts identifies the level instance. The level and its characters
  // carry the same number, and BelongsToCurrentLevel compares the two.
  const int32_t id = runner->Tick();
  // Noted before anything is spawned, so that the new level's arrival shows as a difference from
  // this value.
  levelSpawnsAtStart_ = levelSpawns_;
  // A peer without state authority spawns nothing; it only waits for the level and characters to
  // reach it.
  if (!HasStateAuthority()) {
    configRoutine_ = StartRoutine(ConfigSequence());
    return;
  }
  isLevelCompleted = false;
  skipVoters_.clear();
  if (currentLevelData && currentLevelData->IsValid()) runner->Despawn(currentLevelData->Object());
  // Cleared before the characters are despawned: a despawn handled during the loop below then
  // fails BelongsToCurrentLevel and starts no skip check against a half-emptied list.
  currentLevelData = nullptr;
  if (!spawnedPlayers.empty()) {
    // The loop runs over a copy because the despawn handlers take seats out of spawnedPlayers,
    // which would invalidate the iteration.
    for (PlayerController* p : std::vector(spawnedPlayers))
      if (p && p->IsValid()) runner->Despawn(p->Object());
    spawnedPlayers.clear();
  }
  net::NetworkObject* level =
      runner->Spawn(levelToLoad.templateId, glm::vec3(0), glm::quat(1, 0, 0, 0),
                    net::PlayerRef::None(), [this, id](net::NetworkRunner&, net::NetworkObject& o) {
                      auto* data = o.GetBehaviour<LevelData>();
                      if (!data) return;
                      currentLevelData = data;
                      data->levelIndex = id;
                      // The spawn point is part of the level object, so the characters can be
                      // placed only once that object exists. They get the same id that was just
                      // written to the level.
                      if (data->spawnPoint) SpawnAllPlayerControllers(*data->spawnPoint, id);
                      configRoutine_ = StartRoutine(ConfigSequence());
                    });
  if (!level) engine::LogError("[ZivuZazarave] Could not spawn the level template");
}

// Seats are planned with the players first and the replay-driven characters after them, then one
// character is spawned per planned seat. As GetReplayData returns an empty list, the plan holds
// players only.
void GameLogic::SpawnAllPlayerControllers(engine::Transform& spawnPoint, int32_t levelIndex) {
  net::NetworkRunner* runner = Runner();
  if (!runner || !gameController) return;
  const std::vector<net::PlayerRef> players = GamePlayers(*runner);
  std::vector<int> usedAvatars;
  for (net::PlayerRef player : players)
    if (PlayerObject* record = PlayerRegistry::GetPlayer(player))
      usedAvatars.push_back(record->AvatarIndex);
  // Replay-driven characters come after the players, each with an avatar no player uses.
  std::vector<ReplayDataSO*> replays;
  for (ReplayDataSO* replay : GetReplayData()) {
    if (!replay || replay->Inputs.empty()) continue;
    // Avatars 0 to 7 are candidates. With 0, 2 and 5 in use, free holds 1, 3, 4, 6 and 7 and the
    // random number picks a position in that list. With all eight in use the pick comes from the
    // wider range and may repeat one.
    std::vector<int> free;
    for (int a = 0; a < 8; ++a)
      if (std::find(usedAvatars.begin(), usedAvatars.end(), a) == usedAvatars.end())
        free.push_back(a);
    engine::Random& random = GetApp().GetRandom();
    replay->avatarIndex =
        free.empty() ? random.Range(0, 9)
                     : free[static_cast<size_t>(random.Range(0, static_cast<int>(free.size())))];
    // Recorded at once so that the next replay does not draw the same avatar while others are
    // free.
    usedAvatars.push_back(replay->avatarIndex);
    replays.push_back(replay);
  }
  BotIds noPeer;
  noPeer.noAuthority = true;
  const std::vector<PlannedSeat> plan =
      PlanSeats(players, static_cast<int>(replays.size()), noPeer);
  // Number of leading seats that belong to players, which is also the offset into replays. With 3
  // players and 2 replays, seat 3 takes replays[0] and seat 4 takes replays[1].
  const int playerSeats = static_cast<int>(std::min(players.size(), plan.size()));

  SeatSpawn spawn;
  spawn.templateId = playerControllerTemplate;
  spawn.tag = "[ZivuZazarave]";
  const glm::vec3 at = spawnPoint.Position();
  spawn.where = [at](const PlannedSeat&, glm::vec3& position, glm::quat& rotation) {
    position = at;
    // Facing world -z, up +y.
    rotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
  };
  // The replay list is captured by reference, so this writer may be used only while the current
  // function is running.
  spawn.writeSeat = [levelIndex, playerSeats, &replays](net::NetworkObject& o,
                                                        const PlannedSeat& seat) {
    auto* pc = o.GetBehaviour<PlayerController>();
    if (!pc) return;
    pc->PlayerInGameIndex = seat.seat;
    pc->spawnedLevelIndex = levelIndex;
    if (seat.bot) pc->replayData = replays[static_cast<size_t>(seat.seat - playerSeats)];
  };
  SpawnSeats(*gameController, plan, spawn);
}

std::vector<ReplayDataSO*> GameLogic::GetReplayData() {
  return {};
}

engine::Routine GameLogic::ConfigSequence() {
  SetUpWait wait;
  wait.tag = "[ZivuZazarave]";
  wait.timeoutSeconds = kConfigTimeoutSeconds;
  // A client counts no seat before the new level has come: the host tears the old level and its
  // characters down before it spawns the new one.
  wait.arrivedSeats = [this] {
    // If the count was 4 when the build began, no seat is reported while it is still 4; once it
    // reaches 5 the roster's seats are passed on.
    return levelSpawns_ == levelSpawnsAtStart_ ? std::vector<int>{} : seats_.Seats();
  };
  wait.whoIsThere = [this] {
    std::vector<std::string> names;
    for (PlayerController* seat : spawnedPlayers)
      names.push_back(seat->playerObject ? seat->playerObject->Nickname->Value()
                                         : "seat " + std::to_string(seat->PlayerInGameIndex));
    return names;
  };
  // The routine is suspended here, and the set-up goes on only when the wait has ended.
  // InitializeGame can stop it in between through configRoutine_.
  co_await WaitForSeats(gameController, std::move(wait));
  OnConfigDone();
}

InGameUserDataContainer& GameLogic::MakeRecord() {
  return recordTemplate ? recordTemplate(GetObject()) : NewSeatRecord(GetObject());
}

// The record is marked as local by comparing the seat with localPlayerController, so OnConfigDone
// looks up that pointer before it fills any record.
void GameLogic::FillRecord(InGameUserDataContainer& record, const PlayerController& seat,
                           int position) {
  FillSeatRecord(record, seat, position, seat.replayData != nullptr,
                 &seat == localPlayerController);
  if (const ReplayDataSO* replay = seat.replayData) {
    // A replay-driven character shows the recorded player.
    record.ConfigThis(replay->PlayerName, replay->avatarIndex, seat.PlayerInGameIndex);
    record.GetObject().SetName(replay->name);
  }
}

void GameLogic::OnConfigDone() {
  // The routine is about to end by itself, so its handle is dropped and a later InitializeGame
  // does not try to stop it.
  configRoutine_ = 0;
  for (PlayerController* p : spawnedPlayers)
    if (p->HasInputAuthority()) {
      localPlayerController = p;
      break;
    }
  // The previous level's records go first, because the loop below appends one record per seat and
  // index i must mean the same seat in every list.
  ClearSeatRecords(allPlayerInGameData);
  levelSkipVotes.assign(spawnedPlayers.size(), false);
  for (size_t i = 0; i < spawnedPlayers.size(); ++i) {
    InGameUserDataContainer& record = MakeRecord();
    FillRecord(record, *spawnedPlayers[i], static_cast<int>(i));
    allPlayerInGameData.push_back(&record);
  }
  RefreshSkipCards();
  // Cleared before the events fire, so listeners already see the level as set up and a character
  // arriving from now on gets its own record.
  isInitializingLevel = false;
  OnConfigDoneAndPlayersSpawned.Invoke();
  OnCompleteCountChanged.Invoke(0, static_cast<int>(spawnedPlayers.size()));
  ReportGameEvent(GetApp(), "platformer level ready with " + std::to_string(spawnedPlayers.size()) +
                                " players");
  // Messages that named seats during the set-up run now, against the complete list.
  seats_.SetSeated(true);
}

// Lays out the cards again from the current lists and then marks the votes already cast. It is
// needed after each change of the seats, since a card is addressed by its position.
void GameLogic::RefreshSkipCards() {
  InGameUI* ui = gameController ? gameController->inGameUI : nullptr;
  if (!ui) return;
  ui->ConfigSkipLevelAvatars(allPlayerInGameData, levelSkipVotes);
  for (size_t i = 0; i < levelSkipVotes.size(); ++i)
    if (levelSkipVotes[i]) ui->OnPlayerVotedSkip(static_cast<int>(i));
}

// --- Characters

void GameLogic::OnPlayerControllerSpawned(NetworkPlayerController* controller) {
  auto* p = dynamic_cast<PlayerController*>(controller);
  // During set-up the roster alone changes, as OnConfigDone makes the records for the complete
  // list later.
  if (!seats_.Add(p) || isInitializingLevel) return;
  // A seat that arrives after the level's set-up gets its record, vote entry and picture at its
  // place.
  const int at = seats_.IndexOf(p);
  InGameUserDataContainer& record = MakeRecord();
  FillRecord(record, *p, at);
  // Later entries move up by one: if seats 0, 1 and 3 are present and seat 2 arrives, it goes in
  // at position 2 and seat 3's record moves to 3. The minimum keeps the insertion inside a list
  // shorter than the roster.
  allPlayerInGameData.insert(
      allPlayerInGameData.begin() + std::min(at, static_cast<int>(allPlayerInGameData.size())),
      &record);
  levelSkipVotes.insert(
      levelSkipVotes.begin() + std::min(at, static_cast<int>(levelSkipVotes.size())), false);
  RefreshSkipCards();
  // Listeners can therefore hear this event more than once per level and must cope with being
  // called again.
  OnConfigDoneAndPlayersSpawned.Invoke();
}

// Removes one index from all three lists, so dropping seat 0 from the votes no, yes, no leaves
// yes, no. Both despawn handlers call this; a controller that is no longer listed gives a negative
// index and changes nothing.
int GameLogic::DropSeat(NetworkPlayerController* controller) {
  const int index = seats_.Remove(controller);
  if (index < 0) return index;
  // Records and votes can be shorter than the roster while a level is being set up, hence the
  // separate bounds check for each list.
  if (index < static_cast<int>(allPlayerInGameData.size())) {
    std::vector<InGameUserDataContainer*> gone{allPlayerInGameData[static_cast<size_t>(index)]};
    ClearSeatRecords(gone);
    allPlayerInGameData.erase(allPlayerInGameData.begin() + index);
  }
  if (index < static_cast<int>(levelSkipVotes.size()))
    levelSkipVotes.erase(levelSkipVotes.begin() + index);
  return index;
}

// A departure can finish the level: with 2 of 3 done, losing the unfinished character makes it 2
// of 2. The check is left out during set-up, when characters of the old level are being removed.
void GameLogic::OnPlayerControllerDespawned(NetworkPlayerController* controller) {
  DropSeat(controller);
  if (localPlayerController == controller) localPlayerController = nullptr;
  if (!isInitializingLevel && gameController && IsValid()) CheckLevelCompletion();
}

int GameLogic::IndexOfPlayer(net::PlayerRef player) const {
  for (size_t i = 0; i < spawnedPlayers.size(); ++i)
    if (spawnedPlayers[i]->Object() && spawnedPlayers[i]->Object()->InputAuthority() == player)
      return static_cast<int>(i);
  return -1;
}

bool GameLogic::BelongsToCurrentLevel(const PlayerController* controller) const {
  return controller && currentLevelData &&
         controller->spawnedLevelIndex == currentLevelData->levelIndex;
}

void GameLogic::OnPlayerCompletedLevel(bool isLocalPlayer) {
  CheckLevelCompletion();
  if (isLocalPlayer && gameController && gameController->inGameUI &&
      gameController->inGameUI->inputButtons)
    gameController->inGameUI->inputButtons->SetActive(false);
}

// Each peer publishes the count, but only the state authority goes on to complete the level, and
// isLevelCompleted keeps it from doing so twice.
void GameLogic::CheckLevelCompletion() {
  if (!gameController || gameController->currentGameState != GameState::Game || PopUpOpen()) return;
  int completed = 0;
  for (PlayerController* p : spawnedPlayers)
    if (p && p->IsCompletedLevel) ++completed;
  OnCompleteCountChanged.Invoke(completed, static_cast<int>(spawnedPlayers.size()));
  if (isLevelCompleted || !HasStateAuthority()) return;
  if (completed == static_cast<int>(spawnedPlayers.size())) {
    gameController->OnLevelCompleted();
    isLevelCompleted = true;
  }
}

// --- Skip vote

void GameLogic::ShowSkipLevelUI() {
  if (gameController && gameController->inGameUI) gameController->inGameUI->ShowSkipLevelUI();
}

void GameLogic::RequestSkipLevel(net::PlayerRef requestingPlayer, const net::RpcInfo& info) {
  GameManager* phases = GameManager::I();
  if (!phases || phases->currentGamePhase != GamePhase::Game || !Runner()) return;
  // A call without a source was made on this peer, so the local player is taken as the sender.
  const net::PlayerRef sender = info.Source.IsNone() ? Runner()->LocalPlayer() : info.Source;
  // A vote counts only for the sender itself, and only with a character in this level.
  if (requestingPlayer != sender) {
    Runner()->WarnAboutPeer(sender, "[ZivuZazarave] Skip vote of " + sender.ToString() + " for " +
                                        requestingPlayer.ToString() + " ignored");
    return;
  }
  // IndexOfPlayer gives -1 for a sender without a character, for which the roster returns null.
  PlayerController* character = seats_.At(IndexOfPlayer(sender));
  if (!character) return;
  // Inserting a player who is already in the set fails, so a repeated vote causes no further
  // broadcast or check.
  if (!skipVoters_.insert(sender).second) return;
  BroadcastSkipVotes();
  if (BelongsToCurrentLevel(character)) CheckLevelSkip();
}

void GameLogic::BroadcastSkipVotes() {
  if (!IsValid()) return;
  RPC_SkipVotes(std::vector<net::PlayerRef>(skipVoters_.begin(), skipVoters_.end()));
}

// The closure keeps its own copy of the voters because it may run later, when OnConfigDone marks
// the roster as seated.
void GameLogic::ApplySkipVotes(const std::vector<net::PlayerRef>& voters) {
  // At most one entry per seat: a longer list is malformed.
  if (voters.size() > static_cast<size_t>(kMaxSeats)) return;
  // The votes are laid out by the seats: they wait until this level's list is complete.
  seats_.WhenSeated([this, voters] { ApplySeatedSkipVotes(voters); });
}

void GameLogic::ApplySeatedSkipVotes(const std::vector<net::PlayerRef>& voters) {
  GameManager* phases = GameManager::I();
  // Checked here and not on arrival, since the phase may have changed while the message was
  // waiting.
  if (!phases || phases->currentGamePhase != GamePhase::Game) return;
  // Each message carries the full set, so the list is rebuilt from nothing. With seats A, B, C and
  // voters B and C it becomes no, yes, yes; a voter without a seat is passed over.
  levelSkipVotes.assign(spawnedPlayers.size(), false);
  for (net::PlayerRef voter : voters) {
    const int index = IndexOfPlayer(voter);
    if (seats_.At(index)) levelSkipVotes[static_cast<size_t>(index)] = true;
  }
  InGameUI* ui = gameController ? gameController->inGameUI : nullptr;
  if (ui)
    for (size_t i = 0; i < levelSkipVotes.size(); ++i)
      if (levelSkipVotes[i]) ui->OnPlayerVotedSkip(static_cast<int>(i));
  int cast = 0;
  for (bool v : levelSkipVotes) cast += v ? 1 : 0;
  ReportGameEvent(GetApp(), "platformer skip votes " + std::to_string(cast) + " of " +
                                std::to_string(levelSkipVotes.size()));
}

void GameLogic::CheckLevelSkip() {
  if (!HasStateAuthority() || PopUpOpen() || !gameController ||
      gameController->currentGameState != GameState::Game)
    return;
  // The vote must be unanimous: a single character whose player has not voted ends the check.
  for (PlayerController* p : spawnedPlayers)
    if (!p || !p->Object() || !skipVoters_.count(p->Object()->InputAuthority())) return;
  gameController->OnLevelCompleted();
}

void GameLogic::OnOnPlayerControllerDespawned(NetworkPlayerController* controller) {
  auto* p = dynamic_cast<PlayerController*>(controller);
  // The position is read and announced before DropSeat, while the leaving seat still has its entry
  // in the lists.
  const int index = seats_.IndexOf(p);
  onPlayerLeft.Invoke(index);
  // The seat goes at once with its record and vote entry, so the lists, the top pictures and the
  // skip cards stay in line with the seats still here.
  DropSeat(p);
  if (PopUpOpen() || index < 0) return;
  if (HasStateAuthority() && BelongsToCurrentLevel(p)) {
    // The leaving player's vote goes with them and the others' votes decide.
    if (p->Object() && skipVoters_.erase(p->Object()->InputAuthority())) BroadcastSkipVotes();
    CheckLevelSkip();
  }
  RefreshSkipCards();
}

// Covers a vote whose character's despawn did not already remove it. Whichever handler comes
// second erases nothing and so sends no second broadcast.
void GameLogic::PlayerLeft(net::PlayerRef player) {
  if (!HasStateAuthority()) return;
  if (skipVoters_.erase(player)) BroadcastSkipVotes();
}

void GameLogic::Despawned(net::NetworkRunner* runner, bool hasState) {
  if (hasState && runner && runner->IsServer()) {
    for (PlayerController* p : std::vector(spawnedPlayers))
      if (p && p->IsValid()) runner->Despawn(p->Object());
    if (currentLevelData && currentLevelData->IsValid())
      runner->Despawn(currentLevelData->Object());
  }
  spawnedPlayers.clear();
  localPlayerController = nullptr;
  currentLevelData = nullptr;
}

}  // namespace game::ZivuZazarave

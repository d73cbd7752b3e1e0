/*
 * Runs a bomb maze match on each peer, from choosing the level to the podium. InitializeGame
 * builds the level and has the host spawn the seats; ConfigSequence waits for them, and
 * OnConfigDone builds the score records and opens the Game phase. From then on the host groups
 * live bombs by cell, sets off those that share one and decides when the match ends, while the
 * other peers answer bomb queries from dummies. Seats and their records are parallel lists, so
 * whatever adds or removes a seat after set-up must do the same to its record.
 */
#include "games/bomb_maze/game_logic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/peer_warning.h"
#include "core/room/player_object.h"
#include "core/room/screen_hooks.h"
#include "core/room/seat_plan.h"
#include "core/room/seat_records.h"
#include "core/room/set_up_wait.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/transform.h"
#include "games/bomb_maze/bomb.h"
#include "games/bomb_maze/bomb_dummy.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/static_follow_camera.h"
#include "games/bomb_maze/terrain_texture_manager.h"
#include "games/bomb_maze/vadiduriz_level.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"

namespace game::Vadiduriz {

namespace {

constexpr double kEndDelay = 2;

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Present(const VadidurizPlayerController* p) {
  return p && !p->IsDestroyed() && p->IsValid();
}

}  // namespace

GameLogic::GameLogic()
    : seats_(spawnedPlayers,
             [](const VadidurizPlayerController& seat) { return seat.inGamePlayerIndex.Get(); }) {}

// Fills a match up to 4 seats, or to 8 once there are more than four humans: 1 human gets 3 bots,
// 4 get none, 5 get 3, 7 get 1, and 8 or more get none. A negative count is taken as 0.
int GameLogic::BotCount(int humans) {
  if (humans < 4) return 4 - std::max(humans, 0);
  if (humans >= 5 && humans <= 7) return 8 - humans;
  return 0;
}

int GameLogic::LevelGroupFor(int humans) {
  return humans > 4 ? 1 : 0;
}

// End counts as playable, so bomb messages that arrive once the end screen is up are still
// handled. Without a GameManager the phase is taken as Menu, and the answer is no.
bool GameLogic::InPlayablePhase() const {
  GameManager* phases = GameManager::I();
  const GamePhase phase = phases ? phases->currentGamePhase : GamePhase::Menu;
  return phase == GamePhase::Game || phase == GamePhase::End;
}

bool GameLogic::IsGameRunning() const {
  GameManager* phases = GameManager::I();
  return phases && phases->currentGamePhase == GamePhase::Game && GameController &&
         GameController->isGameStarted;
}

// --- Set-up

void GameLogic::Spawned() {
  Subscribe();
}

// Called from both Spawned and InitializeGame. The flag is set once the event manager has been
// found, so the second call retries a failed first one but does not add the handler twice.
void GameLogic::Subscribe() {
  if (subscribed_) return;
  if (auto* events = GetApp().Singleton<EventManager>()) {
    subscribed_ = true;
    events->OnPlayerControllerDespawned.Add(
        this, [this](NetworkPlayerController* c) { OnControllerDespawned(c); });
  }
}

void GameLogic::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* events = GetApp().Singleton<EventManager>())
    events->OnPlayerControllerDespawned.RemoveAll(this);
}

// The level must come before the seats, because the host takes its spawn points from it.
void GameLogic::InitializeGame() {
  Subscribe();
  net::NetworkRunner* runner = Runner();
  humanCount = runner ? static_cast<int>(runner->ActivePlayers().size()) : 0;

  // The level: a small maze up to four players, a large one above; the seed picks which.
  const int group = LevelGroupFor(humanCount);
  const std::vector<LevelData>* choices =
      group < static_cast<int>(levels.size()) ? &levels[static_cast<size_t>(group)] : nullptr;
  // If the group is missing or empty, the first group stands in: with one group of levels, six
  // humans play a level from that one.
  if ((!choices || choices->empty()) && !levels.empty()) choices = &levels.front();
  if (choices && !choices->empty() && levelTemplate) {
    // The seed comes from the shared controller, so peers that hold the same seed and level list
    // pick the same level: seed 7 with 3 levels gives index 1. A negative seed becomes 0, which
    // keeps the index in range.
    const int seed = GameController ? std::max(GameController->gameInitSeed.Get(), 0) : 0;
    currentLevelData = &(*choices)[static_cast<size_t>(seed) % choices->size()];
    currentLevel = &levelTemplate(GetObject(), *currentLevelData);
    currentLevel->GetTransform().localPosition = glm::vec3(0);
    currentLevel->GetTransform().localRotation = glm::quat(1, 0, 0, 0);
    terrainManager = currentLevel->terrainManager;
    playerSpawnPositions = currentLevel->playerSpawnPoints;
    explosionParticlePool = currentLevel->explosionParticlePool;
    fracturedCubePool = currentLevel->fracturedCubePool;
  } else {
    engine::LogError("[Vadiduriz] No level to play");
  }
  if (terrainManager) terrainManager->InitLevel(this);

  seatCount = humanCount + BotCount(humanCount);
  if (HasStateAuthority() && runner) HostSpawnSeats(*runner);
  StartRoutine(ConfigSequence());
}

void GameLogic::HostSpawnSeats(net::NetworkRunner& runner) {
  if (!GameController) return;
  std::vector<engine::Transform*> spawns = playerSpawnPositions;
  // The shuffle runs on the host alone, and its order reaches the other peers through the
  // positions of the spawned seats. The lambda below takes its own copy of the list.
  GetApp().GetRandom().Shuffle(spawns);
  playerSpawnPositions = spawns;
  const std::vector<net::PlayerRef> players = GamePlayers(runner);
  SeatSpawn spawn;
  spawn.templateId = playerTemplate;
  spawn.tag = "[Vadiduriz]";
  // Seats beyond the spawn points share them.
  spawn.where = [spawns](const PlannedSeat& seat, glm::vec3& at, glm::quat&) {
    if (!spawns.empty()) at = spawns[static_cast<size_t>(seat.seat) % spawns.size()]->Position();
  };
  spawn.writeSeat = [](net::NetworkObject& o, const PlannedSeat& seat) {
    if (auto* controller = o.GetBehaviour<VadidurizPlayerController>()) {
      controller->IsAI = seat.bot;
      controller->inGamePlayerIndex = seat.seat;
    }
  };
  game::SpawnSeats(*GameController,
                   PlanSeats(players, BotCount(static_cast<int>(players.size())), kBotIds), spawn);
}

engine::Routine GameLogic::ConfigSequence() {
  SetUpWait wait;
  wait.tag = "[Vadiduriz]";
  wait.timeoutSeconds = kSetUpTimeout;
  wait.arrivedSeats = [this] { return seats_.Seats(); };
  wait.whoIsThere = [this] {
    std::vector<std::string> names;
    for (const VadidurizPlayerController* p : spawnedPlayers) names.push_back(SeatName(p));
    return names;
  };
  co_await WaitForSeats(GameController, std::move(wait));
  GameLoader* loader = GameLoader::Instance();
  // The wait spans many frames, in which the game may have been left or replaced; going on would
  // then change the phase for a game that is no longer current.
  if (!GameController || !loader || loader->currentGameController != GameController) co_return;
  if (spawnedPlayers.empty()) {
    engine::LogWarning("[Vadiduriz] Nobody came to the bomb maze; back to the lobby");
    if (auto* notices = ScreenHook<IPeerNotifications>())
      notices->ShowNotification("The game could not start", NotificationBgColor::Red);
    // The host takes the whole room back, while another peer can move just itself to the lobby.
    if (HasStateAuthority())
      loader->RPC_ReturnAllToLobby();
    else if (auto* phases = GameManager::I())
      phases->ChangeGameState(GamePhase::Lobby);
    co_return;
  }
  OnConfigDone();
}

SeatRecordRules GameLogic::RecordRules() {
  SeatRecordRules rules;
  rules.botAvatar = -1;
  return rules;
}

InGameUserDataContainer& GameLogic::MakeRecord() {
  return recordTemplate ? recordTemplate(GetObject()) : NewSeatRecord(GetObject());
}

void GameLogic::OnPlayerControllerSpawned(NetworkPlayerController* controller) {
  // Before configDone the seat gets no record here, since OnConfigDone clears the list and makes
  // one for each seat present.
  auto* seat = dynamic_cast<VadidurizPlayerController*>(controller);
  // Seat order, written by the host before the spawn, never the order of arrival.
  if (!seats_.Add(seat) || !configDone) return;
  // A seat that comes after the set-up gets its named record at its place.
  InGameUserDataContainer& record = MakeRecord();
  FillRecord(record, *seat, seat->HasInputAuthority() && !seat->IsAI);
  // Inserting at the seat's index keeps record i belonging to spawnedPlayers[i], which SeatName,
  // the scoring and the removal of a leaver rely on.
  allPlayerInGameData.insert(allPlayerInGameData.begin() + seats_.IndexOf(seat), &record);
}

void GameLogic::FillRecord(InGameUserDataContainer& record, const VadidurizPlayerController& seat,
                           bool local) {
  // A bot is named by its seat number, the same on every peer whoever has left.
  FillSeatRecord(record, seat, seat.inGamePlayerIndex, seat.IsAI, local, RecordRules());
}

void GameLogic::OnConfigDone() {
  configDone = true;
  localController = nullptr;
  // The host can hold input authority over bots too, so IsAI has to be checked as well. With no
  // match, localController stays null and its users must allow for that.
  for (VadidurizPlayerController* p : spawnedPlayers)
    if (Present(p) && p->HasInputAuthority() && !p->IsAI) {
      localController = p;
      localPlayerSpawnPosition = p->GetTransform().Position();
      break;
    }
  // One record per seat here, at the seat's place.
  ClearSeatRecords(allPlayerInGameData);
  for (VadidurizPlayerController* seat : spawnedPlayers) {
    InGameUserDataContainer& record = MakeRecord();
    FillRecord(record, *seat, seat == localController);
    allPlayerInGameData.push_back(&record);
  }
  // Deaths that came before the records now reach them.
  seats_.SetSeated(true);
  // Listeners run before the phase change, with the records and localController already in place.
  OnConfigDoneAndPlayersSpawned.Invoke();
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
  ReportGameEvent(GetApp(), "bomb maze ready with " + std::to_string(spawnedPlayers.size()) +
                                " seats on " +
                                (currentLevelData ? currentLevelData->name : std::string("?")));
}

// Tries the record's nickname, then the player object's, then the index. The later choices matter
// during the set-up wait, when there are no records yet. A controller that is not in the list and
// has no player object comes out as "[Ai]-1".
std::string GameLogic::SeatName(const VadidurizPlayerController* player) const {
  const int i = IndexOf(player);
  if (i >= 0 && static_cast<size_t>(i) < allPlayerInGameData.size() &&
      allPlayerInGameData[static_cast<size_t>(i)])
    return allPlayerInGameData[static_cast<size_t>(i)]->nickName;
  if (player && player->playerObject) return player->playerObject->Nickname->Value();
  return "[Ai]" + std::to_string(i);
}

int GameLogic::IndexOf(const NetworkPlayerController* controller) const {
  return seats_.IndexOf(controller);
}

// --- Deaths, scores and the end

int GameLogic::AlivePlayerCount() const {
  // The host's plan names every seat of the match on every peer, those that left included.
  const int planned =
      GameController ? std::min(GameController->plannedSeatCount.Get(), kMaxSeats) : -1;
  const int seats = planned > 0 ? planned : static_cast<int>(spawnedPlayers.size());
  // Each dead seat is one bit, so a death reported twice counts once: 8 planned seats with bits 1
  // and 3 set leave 6.
  return seats - std::popcount(deadSeats_);
}

void GameLogic::InvokeOnPlayerDied(VadidurizPlayerController* player) {
  const int seat = player ? player->inGamePlayerIndex.Get() : -1;
  if (seat >= 0 && seat < kMaxSeats) deadSeats_ |= 1u << seat;
  // Later deaths score higher: in a match of four the first to die gets 3 * -100 = -300, then
  // -200, then -100. The score is fixed now, before the deferred write, so deaths that follow
  // cannot change it.
  const float score = static_cast<float>(AlivePlayerCount() * -100);
  // The score goes to the seat's record once the records are built.
  seats_.WhenSeated([this, seat, score] {
    // Looked up by seat number when the call runs, because list indices shift if a seat joins or
    // leaves in the meantime.
    const int i = seats_.IndexOf(seats_.BySeat(seat));
    if (i >= 0 && static_cast<size_t>(i) < allPlayerInGameData.size())
      allPlayerInGameData[static_cast<size_t>(i)]->score = score;
  });
  CheckEndGameCondition();
  if (player && player == localController) OnLocalPlayerDead.Invoke();
  OnPlayerDied.Invoke(player);
}

// Ends the match once, from the host, when at most one present seat is alive. With nobody left, as
// when the last two die together, the winner is PlayerRef::None. Before configDone it does
// nothing, since seats may still be arriving and a half-filled list would look like a finished
// match.
void GameLogic::CheckEndGameCondition() {
  if (!HasStateAuthority() || !configDone) return;
  VadidurizPlayerController* winner = nullptr;
  int alive = 0;
  for (VadidurizPlayerController* p : spawnedPlayers)
    if (Present(p) && !p->isPlayerDead) {
      if (!winner) winner = p;
      ++alive;
    }
  if (alive > 1 || endSent_) return;
  endSent_ = true;
  RPC_EndLevel(winner ? winner->Object()->InputAuthority() : net::PlayerRef::None());
}

void GameLogic::OnControllerDespawned(NetworkPlayerController* controller) {
  const int index = IndexOf(controller);
  // Listeners get the index while the seat and its record are still in the lists; a controller
  // that is not a seat here gives -1.
  onPlayerLeft.Invoke(index);
  if (index < 0) return;
  VadidurizPlayerController* seat = spawnedPlayers[static_cast<size_t>(index)];
  if (seat == localController) localController = nullptr;
  // The camera lets go of a character that goes.
  if (FollowCamera && (FollowCamera->target == seat->interpolationTarget ||
                       FollowCamera->target == &seat->GetTransform()))
    FollowCamera->target = nullptr;
  const int seatNumber = seat->inGamePlayerIndex;
  seats_.Remove(seat);
  // Its record leaves the seats' records and ranks after them (in seat order among leavers).
  if (static_cast<size_t>(index) < allPlayerInGameData.size()) {
    // Finds the leaver's place by seat number: with 1 and 4 already gone, seat 3 goes to offset 1
    // in both lists. The record is inserted first, because inserting into leftSeatNumbers_
    // invalidates the iterator.
    const auto at = std::upper_bound(leftSeatNumbers_.begin(), leftSeatNumbers_.end(), seatNumber);
    leftPlayerInGameData.insert(leftPlayerInGameData.begin() + (at - leftSeatNumbers_.begin()),
                                allPlayerInGameData[static_cast<size_t>(index)]);
    leftSeatNumbers_.insert(at, seatNumber);
    allPlayerInGameData.erase(allPlayerInGameData.begin() + index);
  }
  // A match does not wait for a player who left.
  if (HasStateAuthority() && IsValid()) CheckEndGameCondition();
}

// Ranks the seats still here by score, then appends the leavers, so a leaver stands below everyone
// who stayed whatever its score. The stable sort keeps list order on ties. The result holds up to
// three records and can be shorter, or empty.
std::vector<const InGameUserDataContainer*> GameLogic::Podium() const {
  auto byScore = [](const std::vector<InGameUserDataContainer*>& records) {
    std::vector<const InGameUserDataContainer*> ranked;
    for (const InGameUserDataContainer* record : records)
      if (record) ranked.push_back(record);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](auto* a, auto* b) { return a->score > b->score; });
    return ranked;
  };
  std::vector<const InGameUserDataContainer*> podium = byScore(allPlayerInGameData);
  for (const InGameUserDataContainer* record : byScore(leftPlayerInGameData))
    podium.push_back(record);
  if (podium.size() > 3) podium.resize(3);
  return podium;
}

void GameLogic::EndLevel(net::PlayerRef) {
  if (!InPlayablePhase()) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[Vadiduriz] RPC_EndLevel ignored outside the game");
    return;
  }
  if (gameCanvas) gameCanvas->SetActive(false);
  // Makes IsGameRunning false at once, although the phase stays Game until the end delay has
  // passed.
  if (GameController) GameController->isGameStarted = false;
  StartRoutine(ShowEndAfterDelay());
}

engine::Routine GameLogic::ShowEndAfterDelay() {
  co_await engine::WaitSeconds(kEndDelay);
  // Ranked before the phase changes: the end closes the room, and the seats go with it.
  const std::vector<const InGameUserDataContainer*> podium = Podium();
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::End);
  if (Ui_EndGame* screen = Ui_EndGame::I()) screen->ShowEndGameUi(podium);
}

void GameLogic::InvokeOnCellDestroyedBy(int ownerID, const glm::vec3& destroyPos, int x, int y) {
  // Vibrates for the local player's own crates; listeners are told about everyone's.
  if (localController && ownerID == localController->inGamePlayerIndex.Get())
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  OnCellDestroyedBy.Invoke(ownerID, destroyPos, x, y);
}

void GameLogic::InvokeOnLocalPlayerGotPowerUp(VadidurizPowerUpType type) {
  OnLocalPlayerGotPowerUp.Invoke(type);
}

// --- Bombs

void GameLogic::AddLiveBomb(BombBase* bomb) {
  // A bomb listed twice would be grouped with itself as two bombs in one cell and set off on the
  // next tick.
  if (bomb && std::find(liveBombs_.begin(), liveBombs_.end(), bomb) == liveBombs_.end())
    liveBombs_.push_back(bomb);
}

// The cell groups outlive the tick that built them, so the pointer must leave them too, or
// IsThereBombAtCell would go on reporting the bomb.
void GameLogic::RemoveLiveBomb(BombBase* bomb) {
  std::erase(liveBombs_, bomb);
  for (auto& [cell, list] : _cellToBombs) std::erase(list, bomb);
}

BombDummyBase* GameLogic::FindBombDummy(int bombId) const {
  for (BombDummyBase* d : activeBombs)
    if (d && d->bombId == bombId) return d;
  return nullptr;
}

bool GameLogic::IsThereBombAtCell(int x, int z) const {
  // The host answers from the groups of its last network tick, so a bomb added or moved since then
  // shows up after the next one. A list can be empty after RemoveLiveBomb, hence the second test.
  // Other peers compare the cells under their dummies.
  if (HasStateAuthority()) {
    auto it = _cellToBombs.find({x, z});
    return it != _cellToBombs.end() && !it->second.empty();
  }
  if (!terrainManager) return false;
  for (const BombDummyBase* d : activeBombs)
    if (d && terrainManager->WorldToCell(d->GetTransform().Position()) == glm::ivec2(x, z))
      return true;
  return false;
}

std::vector<LiveBomb> GameLogic::LiveBombs() const {
  std::vector<LiveBomb> out;
  if (HasStateAuthority()) {
    for (const BombBase* b : liveBombs_)
      if (b && !b->hasExploded)
        out.push_back({b->bombIndex, b->GetTransform().Position(), b->explodeBudged, b->owner,
                       b->IsRemote()});
    return out;
  }
  for (const BombDummyBase* d : activeBombs) {
    if (!d) continue;
    // The budget and owner are kept apart from the dummy and may be absent; the bomb is then
    // listed with budget 4 and owner -1.
    auto meta = _bombMeta.find(d->bombId);
    out.push_back({d->bombId, d->GetTransform().Position(),
                   meta != _bombMeta.end() ? meta->second.Budget : 4,
                   meta != _bombMeta.end() ? meta->second.Owner : -1, d->IsRemote()});
  }
  return out;
}

bool GameLogic::ExplodeBomb(int bombId) {
  for (BombBase* b : liveBombs_)
    if (b && b->bombIndex == bombId && !b->hasExploded) {
      // Returns straight after the explosion, so the loop does not carry on over liveBombs_ if
      // Explode changes it.
      b->Explode();
      return true;
    }
  return false;
}

void GameLogic::FixedUpdateNetwork() {
  if (!HasStateAuthority() || !InPlayablePhase()) return;
  ExplodeBombsSharingACell();
}

void GameLogic::ExplodeBombsSharingACell() {
  // Group the live bombs by the cell under their one authoritative position.
  _cellToBombs.clear();
  if (!terrainManager) return;
  for (BombBase* b : liveBombs_) {
    if (!b || b->hasExploded) continue;
    const glm::ivec2 c = terrainManager->WorldToCell(b->GetTransform().Position());
    _cellToBombs[{c.x, c.y}].push_back(b);
  }
  // Ids are gathered first and the bombs set off afterwards, because an explosion may change the
  // lists being walked. If one blast has already set off another bomb on the list, ExplodeBomb
  // finds it exploded and skips it.
  _toExplode.clear();
  for (auto& [cell, list] : _cellToBombs)
    if (list.size() >= 2)
      for (BombBase* b : list) _toExplode.push_back(b->bombIndex);
  for (int id : _toExplode) ExplodeBomb(id);
}

void GameLogic::BombSpawned(glm::vec3 pos, int32_t id, int32_t type, int32_t power) {
  if (!InPlayablePhase()) return;
  // A NaN or infinite position would spoil every later conversion to a cell, so the message is
  // dropped before a dummy is made.
  if ((type != 0 && type != 1) || !Finite(pos)) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[Vadiduriz] RPC_BombSpawned ignored: bomb type " + std::to_string(type));
    return;
  }
  const auto& make = type == 1 ? remoteBombDummyTemplate : bombDummyTemplate;
  if (!make) return;
  BombDummyBase& dummy = make(GetObject());
  dummy.GetTransform().SetPosition(pos);
  dummy.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
  dummy.bombId = id;
  dummy._gameLogic = this;
  dummy.ConfigBombPowerText(std::clamp(power, 0, kMaxBudget));
  activeBombs.push_back(&dummy);
}

// Overwrites what was held for the same id. The clamp keeps the budget that LiveBombs hands out
// within 0 to kMaxBudget.
void GameLogic::RegisterBombMeta(int32_t id, int32_t budget, int32_t owner) {
  _bombMeta[id] = {std::clamp(budget, 0, kMaxBudget), owner};
}

void GameLogic::BombExploded(glm::vec3 pos, int32_t budget, int32_t id, int32_t owner) {
  if (!InPlayablePhase()) return;
  if (!Finite(pos)) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[Vadiduriz] RPC_BombExploded ignored: no position");
    return;
  }
  budget = std::clamp(budget, 0, kMaxBudget);
  for (BombDummyBase*& d : activeBombs)
    if (d && d->bombId == id) {
      BombDummyBase* dummy = d;
      // The slot is emptied before Remove, so activeBombs does not hold a dummy that is going
      // away; the null is erased after the loop. An explosion without a dummy here still plays in
      // full.
      d = nullptr;
      dummy->Remove();
      break;
    }
  std::erase(activeBombs, nullptr);
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Vadiduriz_BombExplode, 0.8f, 1.2f, 0.6f);
  // The dummy and its data are gone before the terrain and the listeners react, so a LiveBombs
  // query from them on a client no longer lists this bomb.
  _bombMeta.erase(id);
  if (terrainManager) terrainManager->ExplodeSplitDirected(pos, budget, owner);
  OnBombExplodedBy.Invoke(owner, pos, budget);
}

void GameLogic::KickBomb(int32_t id, glm::vec3 start, glm::vec3 to) {
  if (!InPlayablePhase()) return;
  if (!Finite(start) || !Finite(to)) return;
  // A kick for a bomb with no dummy here is ignored.
  if (BombDummyBase* dummy = FindBombDummy(id)) dummy->KickBomb(start, to);
}

// --- End of the game

void GameLogic::Despawned(net::NetworkRunner* runner, bool hasState) {
  // Unsubscribing first keeps the seat despawns below from running OnControllerDespawned, which
  // would move records and check for the end of a match that is closing.
  Unsubscribe();
  // Bots and bombs have no player to take them away: the host despawns them with the game.
  if (hasState && runner && runner->IsServer()) {
    // Walks copies of both lists, because a despawn can remove entries from the originals during
    // the loop.
    for (BombBase* b : std::vector(liveBombs_))
      if (b && b->IsValid()) runner->Despawn(b->Object());
    for (VadidurizPlayerController* p : std::vector(spawnedPlayers))
      if (Present(p)) runner->Despawn(p->Object());
  }
  liveBombs_.clear();
  spawnedPlayers.clear();
  localController = nullptr;
}

// Covers destruction without a Despawned before it; after one, the flag makes this call do
// nothing.
void GameLogic::OnDestroy() {
  Unsubscribe();
}

}  // namespace game::Vadiduriz

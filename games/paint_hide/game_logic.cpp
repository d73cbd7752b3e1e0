/*
 * Drives a round from set-up through hiding and hunting to its end. The host spawns one controller
 * for each playing player, and after the set-up wait it moves currentState on when phaseTimer
 * expires or too few hiders are alive. Registration and despawn calls keep the two seat lists
 * current, and most other steps read those lists. Update watches the networked state on each peer
 * and turns a change into local work: choosing the local controller, raising OnGameStateChanged or
 * showing the podium.
 */
#include "games/paint_hide/game_logic.h"

#include <algorithm>
#include <string>

#include "core/app/game_manager.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/peer_warning.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/seat_plan.h"
#include "core/room/seat_records.h"
#include "core/room/set_up_wait.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "games/paint_hide/base_paint_player_controller.h"
#include "games/paint_hide/gc_paint_and_seek.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/hunter_player_controller.h"
#include "games/paint_hide/paint_event_manager.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"

namespace game::PaintAndSeek {

namespace {

// A networked state is only an integer underneath, so a value outside the enum falls through to
// "?".
const char* StateName(GameLogic::GameState s) {
  switch (s) {
    case GameLogic::GameState::Hiding:
      return "hiding";
    case GameLogic::GameState::Hunting:
      return "hunting";
    case GameLogic::GameState::End:
      return "end";
  }
  return "?";
}

}  // namespace

// Gives null when no app is current, so callers have to check the result.
GameLogic* GameLogic::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameLogic>() : nullptr;
}

void GameLogic::Awake() {
  GetApp().SetSingleton<GameLogic>(this);
}

// Each roster keeps its public list sorted by PlayerInGameIndex. The lists are declared before the
// rosters in the class, so they already exist when the rosters are built on them.
GameLogic::GameLogic()
    : hiderSeats_(spawnedPlayers,
                  [](const BasePaintPlayerController& c) { return c.PlayerInGameIndex.Get(); }),
      hunterSeats_(spawnedHunters,
                   [](const HunterPlayerController& c) { return c.PlayerInGameIndex.Get(); }) {}

std::vector<net::PlayerRef> GameLogic::PlayingPlayers() const {
  return Runner() ? GamePlayers(*Runner()) : std::vector<net::PlayerRef>{};
}

void GameLogic::InitGameLogic() {
  // Both GC_PaintAndSeek::HostConfigGame and GameFlowManager::InitGame lead here; the flag turns
  // the second call into a no-op.
  if (configSequenceStarted_) return;
  configSequenceStarted_ = true;
  if (!eventManager) eventManager = EventManager::I();
  std::vector<net::PlayerRef> players = PlayingPlayers();
  if (HasStateAuthority()) {
    phaseTimer = net::TickTimer::None();
    if (spawnHunterFirstForTest) {
      currentState = GameState::Hunting;
      HostSpawnHunterControllers(players);
      phaseTimer = net::TickTimer::CreateFromSeconds(*Runner(), huntingDuration);
    } else {
      // No timer is started for hiding yet. HostStartHidingPhase does that after the set-up, so
      // waiting for controllers does not use up hiding time.
      currentState = GameState::Hiding;
      HostSpawnHiderControllers(players);
    }
  }
  // This is outside the authority check: a client that gets here also waits for the seats and
  // builds its own records.
  StartRoutine(ConfigSequence());
}

void GameLogic::Spawn(net::NetworkPrefabId prefab, const std::vector<net::PlayerRef>& players) {
  if (!HasStateAuthority() || !Runner() || !gameController) return;
  // Each wave (the hiders, later the hunters) is a plan of its own on the game controller.
  SeatSpawn spawn;
  spawn.templateId = prefab;
  spawn.tag = "[PaintAndSeek]";
  spawn.where = [this](const PlannedSeat&, glm::vec3& position, glm::quat& rotation) {
    position = spawnPosition;
    rotation = spawnRotation;
  };
  // The seat number written here is the key by which the rosters order controllers, and it does
  // not change when another player leaves, unlike a position in the list.
  spawn.writeSeat = [](net::NetworkObject& object, const PlannedSeat& seat) {
    if (auto* c = object.GetBehaviour<BasePaintPlayerController>()) {
      c->PlayerInGameIndex = seat.seat;
      c->SetGameplayLocked(false);
    }
  };
  SpawnSeats(*gameController, PlanSeats(players, 0), spawn);
}

void GameLogic::HostSpawnHiderControllers(const std::vector<net::PlayerRef>& players) {
  Spawn(hiderTemplate, players);
}

void GameLogic::HostSpawnHunterControllers(const std::vector<net::PlayerRef>& players) {
  Spawn(hunterTemplate, players);
}

void GameLogic::RegisterController(BasePaintPlayerController* controller) {
  if (!controller) return;
  // Hunters share the base class with hiders, so they are picked out first; whatever is left is
  // treated as a hider.
  if (auto* hunter = dynamic_cast<HunterPlayerController*>(controller)) {
    hunterSeats_.Add(hunter);
    // The controller becomes the local one only if the phase already matches. When the hunter
    // arrives before the state change, Update makes the choice instead.
    if (hunter->HasInputAuthority() && currentState == GameState::Hunting)
      localPlayerController = hunter;
    return;
  }
  // A controller that the roster does not take must not get a record either, so the method stops
  // here.
  if (!hiderSeats_.Add(controller)) return;
  if (controller->HasInputAuthority() && currentState == GameState::Hiding)
    localPlayerController = controller;
  // A hider that arrives after the set-up gets its record at its place.
  if (!configCompleted_) return;
  InGameUserDataContainer& record =
      recordTemplate ? recordTemplate(GetObject()) : NewSeatRecord(GetObject());
  FillSeatRecord(record, *controller, hiderSeats_.IndexOf(controller), false,
                 controller->HasInputAuthority());
  // The position is capped at the end of the records: position 3 with two records inserts at 2. An
  // index of -1 turns into a huge size_t and is capped the same way.
  const size_t at =
      std::min(static_cast<size_t>(hiderSeats_.IndexOf(controller)), allPlayerInGameData.size());
  allPlayerInGameData.insert(allPlayerInGameData.begin() + static_cast<std::ptrdiff_t>(at),
                             &record);
}

void GameLogic::UnregisterController(BasePaintPlayerController* controller) {
  // The kind of controller is not checked here, so both rosters are tried. Unlike
  // OnPlayerDespawned, this neither raises OnHiderLeft nor checks for the end of the hunt.
  hiderSeats_.Remove(controller);
  hunterSeats_.Remove(controller);
  if (localPlayerController == controller) localPlayerController = nullptr;
}

// Supplies readable names for the set-up wait. A controller that has no player object yet appears
// by its number, such as "seat 2".
std::vector<std::string> GameLogic::SeatNames() const {
  std::vector<std::string> names;
  for (const BasePaintPlayerController* c : spawnedPlayers)
    names.push_back(c->playerObject ? c->playerObject->Nickname->Value()
                                    : "seat " + std::to_string(c->PlayerInGameIndex.Get()));
  return names;
}

engine::Routine GameLogic::ConfigSequence() {
  const bool hunters = spawnHunterFirstForTest;
  SetUpWait wait;
  wait.tag = "[PaintAndSeek]";
  wait.timeoutSeconds = kSetUpTimeout;
  // The test mode spawns hunters and no hiders, so the wait has to count the roster that will
  // really fill up.
  wait.arrivedSeats = [this, hunters] {
    return hunters ? hunterSeats_.Seats() : hiderSeats_.Seats();
  };
  wait.whoIsThere = [this] { return SeatNames(); };
  co_await WaitForSeats(gameController, std::move(wait));
  OnConfigDone();
}

// Finishes the set-up once on each peer. The records are rebuilt before the game is reported ready
// and before the config event is raised, so listeners can already look them up.
void GameLogic::OnConfigDone() {
  if (configCompleted_) return;
  configCompleted_ = true;
  localPlayerController = nullptr;
  for (BasePaintPlayerController* c : spawnedPlayers)
    if (c->HasInputAuthority()) {
      localPlayerController = c;
      break;
    }
  std::function<InGameUserDataContainer&()> make = [this]() -> InGameUserDataContainer& {
    return recordTemplate ? recordTemplate(GetObject()) : NewSeatRecord(GetObject());
  };
  RebuildSeatRecords<BasePaintPlayerController>(
      allPlayerInGameData, spawnedPlayers, make,
      [](const BasePaintPlayerController&) { return false; }, localPlayerController);
  if (gameController) gameController->OnGameReady();
  // PlayWhistle hangs its callbacks on the seated state, because a position means the same hider
  // on each peer only once the list is complete.
  hiderSeats_.SetSeated(true);
  hunterSeats_.SetSeated(true);
  if (eventManager) eventManager->InvokeConfigDoneAndPlayersSpawned();
  ReportGameEvent(GetApp(),
                  "paint ready with " + std::to_string(allPlayerInGameData.size()) + " hiders");
  // The hiding clock starts only now, after the set-up work above.
  if (HasStateAuthority() && !spawnHunterFirstForTest) HostStartHidingPhase();
}

// Both timers start on the same tick. With the default durations the disappear RPC goes out after
// 10 seconds and hunting begins after 30. The disappear timer is a plain member, so clients learn
// of its expiry only through the RPC.
void GameLogic::HostStartHidingPhase() {
  if (!HasStateAuthority() || !Runner()) return;
  currentState = GameState::Hiding;
  for (BasePaintPlayerController* c : spawnedPlayers) c->SetGameplayLocked(false);
  phaseTimer = net::TickTimer::CreateFromSeconds(*Runner(), hidingDuration);
  hidersDisappearTimer_ = net::TickTimer::CreateFromSeconds(*Runner(), hidersDisappearTime);
}

void GameLogic::HostStartHuntingPhase() {
  if (!HasStateAuthority() || !Runner()) return;
  // Locking stores each hider's current position, which its tick then holds, so hiders stay where
  // they were when the phase ended.
  for (BasePaintPlayerController* c : spawnedPlayers) c->SetGameplayLocked(true);
  // The state changes before the hunters are spawned because RegisterController accepts a hunter
  // as the local controller only while the state is Hunting.
  currentState = GameState::Hunting;
  HostSpawnHunterControllers(PlayingPlayers());
  phaseTimer = net::TickTimer::CreateFromSeconds(*Runner(), huntingDuration);
}

void GameLogic::HostEndGame() {
  // The timer, a kill and a leaving hider can each ask for the end; checking for End makes the
  // later requests harmless.
  if (!HasStateAuthority() || currentState == GameState::End) return;
  for (HunterPlayerController* h : spawnedHunters)
    if (h && h->IsValid()) h->SetGameplayLocked(true);
  currentState = GameState::End;
  phaseTimer = net::TickTimer::None();
}

// The room takes away a leaving player's newest controller, which is its hunter once the hunt
// has begun: the host takes the hider away too, so it neither hides on nor ranks as alive.
void GameLogic::HostRemoveLeaversHiders() {
  // The loop runs over a copy, since despawning a controller can take it out of spawnedPlayers and
  // would invalidate the iteration.
  for (BasePaintPlayerController* c : std::vector(spawnedPlayers))
    if (c->IsValid() && c->Object() && !Runner()->IsPlayerActive(c->Object()->InputAuthority()))
      Runner()->Despawn(c->Object());
}

void GameLogic::FixedUpdateNetwork() {
  if (!HasStateAuthority() || !Runner()) return;
  // Leavers go before the timers are read, so a phase change on this tick works with the hiders
  // that remain.
  HostRemoveLeaversHiders();
  if (hidersDisappearTimer_.Expired(*Runner())) {
    // Clearing the expired timer keeps the RPC from being sent again on the following ticks.
    hidersDisappearTimer_ = net::TickTimer::None();
    RPC_OnHidersDisappear();
  }
  // Each transition replaces or clears phaseTimer, so one expiry causes one transition. Until
  // HostStartHidingPhase has run the timer is unset and hiding cannot end.
  if (phaseTimer->Expired(*Runner())) {
    if (currentState == GameState::Hunting)
      HostEndGame();
    else if (currentState == GameState::Hiding)
      HostStartHuntingPhase();
  }
}

// Compares the networked state with the last one handled, so each change is processed once per
// peer. lastRenderedState_ starts at -1, which matches no state, so the first state seen is
// announced as well. A state that comes and goes between two updates is not reported.
void GameLogic::Update() {
  if (!IsValid()) return;
  const int state = static_cast<int>(currentState.Get());
  if (state == lastRenderedState_) return;
  lastRenderedState_ = state;
  const GameState s = currentState;
  if (s == GameState::End) {
    HandleLevelEnd();
  } else if (s == GameState::Hunting) {
    // Covers the hunter that registered before this peer saw the state change; RegisterController
    // covers the opposite order.
    for (HunterPlayerController* h : spawnedHunters)
      if (h && h->HasInputAuthority()) {
        localPlayerController = h;
        break;
      }
  } else {
    for (BasePaintPlayerController* c : spawnedPlayers)
      if (c->HasInputAuthority()) {
        localPlayerController = c;
        break;
      }
  }
  ReportGameEvent(GetApp(), std::string("paint phase ") + StateName(s));
  OnGameStateChanged.Invoke(s);
}

// Each peer works out the podium from its own records and hider list. Leaving the Game phase first
// means a second call returns at the check above it.
void GameLogic::HandleLevelEnd() {
  GameManager* phases = GameManager::I();
  if (!phases || phases->currentGamePhase != GamePhase::Game) return;
  phases->ChangeGameState(GamePhase::End);
  std::vector<InGameUserDataContainer*> ranked = GetFinalRankings();
  if (ranked.size() > 3) ranked.resize(3);
  std::vector<const InGameUserDataContainer*> podium(ranked.begin(), ranked.end());
  std::string line = "paint end";
  // The cast cuts the fraction off, so a score of 12.9 is reported as 12.
  for (const InGameUserDataContainer* r : podium)
    line += " " + r->nickName + " " + std::to_string(static_cast<int>(r->score));
  ReportGameEvent(GetApp(), line);
  if (Ui_EndGame* screen = Ui_EndGame::I()) screen->ShowEndGameUi(podium);
}

bool GameLogic::IsHiderAlive(int index) const {
  auto* hider = dynamic_cast<HiderPlayerController*>(hiderSeats_.At(index));
  return hider && hider->IsValid() && !hider->isDead;
}

// Sorts living hiders ahead of dead ones, then by ascending score inside each group. A living
// hider with 40, a dead one with 5 and a living one with 12 come out as 12, 40, 5. Equal entries
// keep their record order because the sort is stable.
std::vector<InGameUserDataContainer*> GameLogic::GetFinalRankings() const {
  auto group = [this](const InGameUserDataContainer* r) {
    for (BasePaintPlayerController* c : spawnedPlayers) {
      auto* hider = dynamic_cast<HiderPlayerController*>(c);
      if (hider && hider->Object() && hider->Object()->InputAuthority() == r->playerRef)
        return hider->isDead ? 1 : 0;
    }
    // A record whose hider is gone from the list ranks with the dead, so leaving does not keep a
    // player among the survivors.
    return 1;
  };
  std::vector<InGameUserDataContainer*> out;
  for (InGameUserDataContainer* r : allPlayerInGameData)
    if (r) out.push_back(r);
  std::stable_sort(out.begin(), out.end(), [&](auto* a, auto* b) {
    const int ga = group(a), gb = group(b);
    if (ga != gb) return ga < gb;
    return a->score < b->score;
  });
  return out;
}

// Returns null when the player has no record, so callers have to handle that.
InGameUserDataContainer* GameLogic::GetPlayerInGamData(net::PlayerRef player) const {
  for (InGameUserDataContainer* r : allPlayerInGameData)
    if (r && r->playerRef == player) return r;
  return nullptr;
}

float GameLogic::GetRemainingPhaseTime() const {
  if (!Runner()) return 0;
  // A timer that is not running has no remaining time and reads as 0.
  return phaseTimer->RemainingTime(*Runner()).value_or(0.0f);
}

float GameLogic::GetCurrentPhaseDuration() const {
  switch (currentState.Get()) {
    case GameState::Hunting:
      return huntingDuration;
    case GameState::Hiding:
      return hidingDuration;
    case GameState::End:
      break;
  }
  return 0;
}

// The hunt is over when fewer than two hiders are alive: with three, the second death leaves one
// and gives true. Clients get false whatever the count, so the result means something only on the
// host.
bool GameLogic::CheckLevelEnd() const {
  if (!HasStateAuthority() || currentState != GameState::Hunting) return false;
  int alive = 0;
  for (size_t i = 0; i < spawnedPlayers.size(); ++i)
    if (IsHiderAlive(static_cast<int>(i))) ++alive;
  return alive < 2;
}

void GameLogic::OnPlayerDespawned(HiderPlayerController* hider) {
  // Remove gives the position the hider held, which is what OnHiderLeft listeners need. A negative
  // result means it was not in the list, and no event is raised. The end check comes afterwards so
  // that the leaver is not counted.
  const int at = hiderSeats_.Remove(hider);
  if (localPlayerController == hider) localPlayerController = nullptr;
  if (at >= 0) OnHiderLeft.Invoke(at);
  if (HasStateAuthority() && CheckLevelEnd()) HostEndGame();
}

void GameLogic::OnHunterDespawned(HunterPlayerController* hunter) {
  hunterSeats_.Remove(hunter);
  if (localPlayerController == hunter) localPlayerController = nullptr;
}

void GameLogic::HidersDisappear() {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  if (eventManager) eventManager->InvokeOnHidersDisappear();
}

void GameLogic::PlayWhistle(int index) {
  // The index is a position in the list of hiders: it waits until the list is complete.
  hiderSeats_.WhenSeated([this, index] {
    // The in-game check is made when the callback runs, which may be later than the arrival of the
    // RPC.
    if (PlayerRegistry::IsLocalPlayerInGame()) OnWhistlePlayed.Invoke(index);
  });
}

// Runs on each peer that receives the RPC. Only the host changes the round, while the event and
// the report are raised locally on each peer that gets past the checks.
void GameLogic::HiderKilled(const net::NetworkBehaviourRef<HiderPlayerController>& ref,
                            const net::NetworkBehaviourRef<HunterPlayerController>&) {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  // The reference may no longer resolve, for example when the hider was despawned before the RPC
  // arrived; the call is then dropped with a warning.
  HiderPlayerController* hider = ref.Get(Runner());
  if (!hider) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[PaintAndSeek] RPC_OnHiderKilled ignored: no such hider");
    return;
  }
  if (HasStateAuthority()) {
    // A dead hider is not killed again, so its death is raised once.
    if (hider->isDead) return;
    hider->RPC_OnHiderKilled();
    // The count follows the kill call because IsHiderAlive reads isDead.
    if (CheckLevelEnd()) HostEndGame();
  }
  // The record can be null if none was made for this player; it is passed on as it is, so
  // listeners of the death event must accept null.
  InGameUserDataContainer* record = GetPlayerInGamData(hider->Object()->InputAuthority());
  if (eventManager) eventManager->InvokeOnPlayerHiderDead(record);
  ReportGameEvent(GetApp(),
                  "paint hider of " + (record ? record->nickName : std::string("?")) + " dead");
}

void GameLogic::Despawned(net::NetworkRunner* runner, bool hasState) {
  // The controllers go with the game.
  if (hasState && runner && runner->IsServer()) {
    // Copies are used here too, because despawning can shrink the lists. The lists are emptied on
    // clients as well, which despawn nothing themselves.
    for (BasePaintPlayerController* c : std::vector(spawnedPlayers))
      if (c->IsValid()) runner->Despawn(c->Object());
    for (HunterPlayerController* h : std::vector(spawnedHunters))
      if (h && h->IsValid()) runner->Despawn(h->Object());
  }
  spawnedPlayers.clear();
  spawnedHunters.clear();
  localPlayerController = nullptr;
}

}  // namespace game::PaintAndSeek

/*
 * Runs the band game from seating to podium. ConfigGame spawns the seats on the state authority
 * and then starts a wait; the seats meanwhile register themselves through
 * OnPlayerControllerSpawned. When the wait ends, OnConfigDone numbers the seats, announces
 * readiness and builds the result records that EndGame later ranks. Seats and records are matched
 * by position, so the order of allPlayers matters to everything after set-up.
 */
#include "games/band/game_logic.h"

#include <algorithm>
#include <string>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/seat_plan.h"
#include "core/room/seat_records.h"
#include "core/room/set_up_wait.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "games/band/gc_our_band.h"
#include "games/band/player_controller.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"

namespace game::OurBand {

// Two humans get 2 bots, six get 2 as well (8 - 6), and rooms of four, or of eight and more, get
// none. A negative count is treated as zero and gives 4.
int GameLogic::BotCount(int players) {
  if (players <= 3) return 4 - std::max(players, 0);
  if (players >= 5 && players <= 7) return 8 - players;
  return 0;
}

// The roster is handed allPlayers itself and reads playerIndex as a seat's place; additions go
// through seats_.Add, not straight into the list.
GameLogic::GameLogic()
    : seats_(allPlayers, [](const PlayerController& seat) { return seat.playerIndex.Get(); }) {}

void GameLogic::ConfigGame() {
  net::NetworkRunner* runner = Runner();
  if (HasStateAuthority() && runner && gc) {
    const std::vector<net::PlayerRef> players = GamePlayers(*runner);
    SeatSpawn spawn;
    spawn.templateId = playerPrefab;
    spawn.tag = "[OurBand]";
    spawn.writeSeat = [](net::NetworkObject& o, const PlannedSeat& seat) {
      if (auto* controller = o.GetBehaviour<PlayerController>()) {
        controller->isAi = seat.bot;
        controller->playerIndex = seat.seat;
      }
    };
    SpawnSeats(*gc, PlanSeats(players, BotCount(static_cast<int>(players.size()))), spawn);
  }
  StartRoutine(WaitForPlayers());
}

engine::Routine GameLogic::WaitForPlayers() {
  SetUpWait wait;
  wait.tag = "[OurBand]";
  wait.timeoutSeconds = kSetUpTimeout;
  wait.arrivedSeats = [this] { return seats_.Seats(); };
  wait.whoIsThere = [this] {
    std::vector<std::string> names;
    for (PlayerController* seat : allPlayers)
      names.push_back(seat->playerObject ? seat->playerObject->Nickname->Value()
                                         : "bot " + std::to_string(seat->playerIndex.Get()));
    return names;
  };
  co_await WaitForSeats(gc, std::move(wait));
  OnConfigDone();
}

void GameLogic::OnPlayerControllerSpawned(NetworkPlayerController* controller) {
  auto* seat = dynamic_cast<PlayerController*>(controller);
  // Before the game is ready only the roster changes, because OnConfigDone will build the records
  // for all seats in one go.
  if (!seats_.Add(seat) || !isGameReady) return;
  // A seat that arrives after the set-up gets its record at its place.
  const int at = seats_.IndexOf(seat);
  InGameUserDataContainer& record =
      dataContainerPrefab ? dataContainerPrefab(GetObject()) : NewSeatRecord(GetObject());
  FillSeatRecord(record, *seat, at, seat->isAi, seat->HasInputAuthority(), RecordRules());
  allPlayerInGameData.insert(allPlayerInGameData.begin() + at, &record);
}

void GameLogic::OnPlayerControllerDespawned(NetworkPlayerController* controller) {
  seats_.Remove(controller);
  if (realPlayer == controller) realPlayer = nullptr;
}

SeatRecordRules GameLogic::RecordRules() {
  SeatRecordRules rules;
  rules.botAvatarIsPosition = true;
  rules.playerServerIndexIsPosition = true;
  return rules;
}

void GameLogic::OnConfigDone() {
  realPlayer = nullptr;
  for (size_t i = 0; i < allPlayers.size(); ++i) {
    PlayerController* seat = allPlayers[i];
    if (seat->HasInputAuthority()) realPlayer = seat;
    // Numbering by list position closes gaps left by seats that did not arrive in time: 0, 2, 3
    // become 0, 1, 2.
    seat->playerIndex = static_cast<int32_t>(i);
  }
  if (gc) gc->OnGameReady();
  // Listeners run while isGameReady is still false and before the records are rebuilt, so they
  // can't count on either.
  onGameReady.Invoke();
  isGameReady = true;
  seats_.SetSeated(true);
  std::function<InGameUserDataContainer&()> make = [this]() -> InGameUserDataContainer& {
    return dataContainerPrefab ? dataContainerPrefab(GetObject()) : NewSeatRecord(GetObject());
  };
  RebuildSeatRecords<PlayerController>(
      allPlayerInGameData, allPlayers, make,
      [](const PlayerController& seat) { return seat.isAi.Get(); }, realPlayer, RecordRules());
  if (HasStateAuthority())
    for (PlayerController* seat : allPlayers) seat->RPC_SpawnPlayer(this);
  realPlayerInGameData = nullptr;
  // Finds the local player's record by position, which works because the rebuild above has just
  // made one record per seat in list order. Without a local seat the pointer stays null.
  for (size_t i = 0; i < allPlayers.size(); ++i)
    if (allPlayers[i] == realPlayer) realPlayerInGameData = allPlayerInGameData[i];
  ReportGameEvent(GetApp(),
                  "band ready with " + std::to_string(allPlayerInGameData.size()) + " records");
}

void GameLogic::EndGame() {
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::End);
  ShowPodiumByScore(allPlayerInGameData);
}

// The loop walks a copy of allPlayers, since a despawning seat signs off through
// OnPlayerControllerDespawned and that changes the list.
void GameLogic::Despawned(net::NetworkRunner* runner, bool hasState) {
  // Bots have no record to take their seats away: the host despawns every seat with the game.
  if (hasState && runner && runner->IsServer())
    for (PlayerController* seat : std::vector(allPlayers))
      if (seat->IsValid()) runner->Despawn(seat->Object());
  allPlayers.clear();
  realPlayer = nullptr;
}

}  // namespace game::OurBand

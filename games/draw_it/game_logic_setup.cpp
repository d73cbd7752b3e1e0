// GameLogic's set-up: the environment for the number of players, one controller per player, the
// players' result records, and the binding of the players to their stations at each level.

#include <algorithm>

#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/seat_plan.h"
#include "core/room/seat_records.h"
#include "core/room/set_up_wait.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/gc_draw_it.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "games/draw_it/player_controller.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game::DrawIt {

// Prepares a round, from the environment to the players' result records. InitGameLogic builds the
// environment for the player count, lets the state authority spawn the controllers at its
// stations, and starts a routine that waits for the seats and then runs OnConfigDone. The
// environment must come first, because the spawning reads its stations. configDone_ divides the
// work: controllers that arrive earlier get their records from the rebuild in OnConfigDone, later
// ones in OnPlayerControllerSpawned. Position i in allPlayerInGameData is meant to match position
// i in spawnedPlayers.
GameLogic::GameLogic()
    : seats_(spawnedPlayers, [](const PlayerController& c) { return c.PlayerInGameIndex.Get(); }) {}

void GameLogic::Spawned() {
  // While this is false, an arriving controller is only listed; its record waits for OnConfigDone.
  configDone_ = false;
}

void GameLogic::Despawned(net::NetworkRunner*, bool) {
  StopScanAnims();
  // The waiting routine calls back into this object through lambdas that hold `this`, so it is
  // stopped before the state it reads is cleared.
  if (configRoutine_) StopRoutine(configRoutine_);
  configRoutine_ = 0;
  spawnedPlayers.clear();
  seats_.SetSeated(false);
}

// Returns a new list, so callers can loop over it while spawnedPlayers changes. Destroyed
// controllers are left out, but one without a network object can still be in it.
std::vector<PlayerController*> GameLogic::ExistingPlayers() const {
  std::vector<PlayerController*> out;
  for (PlayerController* p : spawnedPlayers)
    if (!p->IsDestroyed()) out.push_back(p);
  return out;
}

PlayerController* GameLogic::FindControllerAtArea(int areaIndex) const {
  return seats_.BySeat(areaIndex);
}

// Stricter than ExistingPlayers: a controller also needs a network object and must be valid.
// Callers rely on this when they use Object() without a null check.
std::vector<PlayerController*> GameLogic::LivePlayers() const {
  std::vector<PlayerController*> out;
  for (PlayerController* p : ExistingPlayers())
    if (p->Object() && p->IsValid()) out.push_back(p);
  return out;
}

std::vector<net::PlayerRef> GameLogic::GetValidDrawingPlayers() const {
  std::vector<net::PlayerRef> out;
  for (PlayerController* p : LivePlayers()) {
    net::PlayerRef ref = p->Object()->InputAuthority();
    // Two controllers with the same input authority count as one player, placed where the first
    // was found.
    if (std::find(out.begin(), out.end(), ref) == out.end()) out.push_back(ref);
  }
  return out;
}

PlayerController* GameLogic::FindLiveController(net::PlayerRef player) const {
  // None is refused first, or it would match a controller whose object has no input authority.
  if (player.IsNone()) return nullptr;
  for (PlayerController* p : LivePlayers())
    if (p->Object()->InputAuthority() == player) return p;
  return nullptr;
}

InGameUserDataContainer* GameLogic::FindRecord(net::PlayerRef player) const {
  for (InGameUserDataContainer* r : allPlayerInGameData)
    if (r && r->playerRef == player) return r;
  return nullptr;
}

// Tries the call's own source, then the local player on the server, and last the owner of slot 0,
// who is taken for the host. The result is an empty ref when slot 0 has no player.
net::PlayerRef GameLogic::SenderOf(const net::RpcInfo& info) const {
  if (!info.Source.IsNone()) return info.Source;
  // The host's own calls carry no source.
  if (Runner() && Runner()->IsServer()) return Runner()->LocalPlayer();
  PlayerObject* host = PlayerRegistry::GetPlayerBySlot(0);
  return host ? host->Owner() : net::PlayerRef();
}

void GameLogic::WarnAboutPeer(net::PlayerRef from, const std::string& line) const {
  if (net::NetworkRunner* runner = Runner())
    runner->WarnAboutPeer(from, line);
  else
    engine::LogWarning(line);
}

// --- Set-up

void GameLogic::InitGameLogic() {
  SpawnPlayerAreaEnvironment();
  if (HasStateAuthority() && Runner()) HostSpawnAllPlayerControllers(GamePlayers(*Runner()));
  // A repeated set-up drops the earlier wait, so two routines cannot both reach OnConfigDone.
  if (configRoutine_) StopRoutine(configRoutine_);
  configRoutine_ = StartRoutine(ConfigSequence());
}

void GameLogic::SpawnPlayerAreaEnvironment() {
  // The camera pointer comes from the old environment and is cleared with it. If the lookup below
  // fails, both pointers stay null and GetPlayerArea returns null for any index.
  if (currentPlayerAreaEnvironment) {
    GetApp().Destroy(currentPlayerAreaEnvironment->GetObject());
    currentPlayerAreaEnvironment = nullptr;
    mainCam = nullptr;
  }
  int n = PlayerRegistry::CountInGamePlayers();
  // The list is ordered by player count from one: three players take entry 2. A count of 0, a
  // count beyond the list or an empty entry ends here.
  if (n < 1 || n > static_cast<int>(playerAreaEnvironments.size()) ||
      !playerAreaEnvironments[static_cast<size_t>(n - 1)]) {
    engine::LogError(engine::text::Format("[DrawIt] No environment for {0} players.", n));
    return;
  }
  currentPlayerAreaEnvironment = playerAreaEnvironments[static_cast<size_t>(n - 1)](GetObject());
  if (currentPlayerAreaEnvironment) mainCam = currentPlayerAreaEnvironment->Camera;
}

// Null stands for "no such station", both without an environment and for an index out of range.
// RebindSpawnedPlayersToCurrentLevel uses that to test an index.
PlayerArea* GameLogic::GetPlayerArea(int index) const {
  if (!currentPlayerAreaEnvironment) return nullptr;
  const auto& areas = currentPlayerAreaEnvironment->PlayerAreas;
  if (index < 0 || index >= static_cast<int>(areas.size())) return nullptr;
  return areas[static_cast<size_t>(index)];
}

void GameLogic::HostSpawnAllPlayerControllers(const std::vector<net::PlayerRef>& players) {
  if (!Runner() || !gameController) return;
  // Seat i draws at station i; the seats from the first one without a station get no controller.
  std::vector<PlannedSeat> plan = PlanSeats(players, 0);
  // The stations are checked before anything is spawned, because the two callbacks below
  // dereference the area and its spawn point unchecked. With four players and no station 2, the
  // plan is cut to seats 0 and 1.
  for (size_t i = 0; i < plan.size(); ++i) {
    PlayerArea* area = GetPlayerArea(static_cast<int>(i));
    if (!area || !area->playerSpawnPoint) {
      engine::LogError(
          engine::text::Format("[DrawIt] Player area or spawn point is missing. Index: {0}", i));
      plan.resize(i);
      break;
    }
  }
  SeatSpawn spawn;
  spawn.templateId = playerControllerTemplate;
  spawn.tag = "[DrawIt]";
  spawn.where = [this](const PlannedSeat& seat, glm::vec3& position, glm::quat& rotation) {
    const engine::Transform& at = GetPlayerArea(seat.seat)->playerSpawnPoint->GetTransform();
    position = at.Position();
    rotation = at.Rotation();
  };
  spawn.writeSeat = [this](net::NetworkObject& object, const PlannedSeat& seat) {
    if (auto* c = object.GetBehaviour<PlayerController>()) {
      const engine::Transform& at = GetPlayerArea(seat.seat)->playerSpawnPoint->GetTransform();
      // The seat number written here is the key by which seats_ finds a controller and by which
      // the controller is later bound to its station.
      c->PlayerInGameIndex = seat.seat;
      c->SpawnPos = at.Position();
      c->SpawnRot = at.Rotation();
    }
  };
  SpawnSeats(*gameController, plan, spawn);
}

std::vector<std::string> GameLogic::SeatNames() const {
  std::vector<std::string> names;
  for (const PlayerController* c : spawnedPlayers)
    names.push_back(c->playerObject ? c->playerObject->Nickname->Value()
                                    : "seat " + std::to_string(c->PlayerInGameIndex.Get()));
  return names;
}

// Runs as a coroutine: it is suspended while WaitForSeats watches the arrived seats, and
// OnConfigDone follows once that wait has ended.
engine::Routine GameLogic::ConfigSequence() {
  SetUpWait wait;
  wait.tag = "[DrawIt]";
  wait.timeoutSeconds = kSetUpTimeout;
  wait.arrivedSeats = [this] { return seats_.Seats(); };
  wait.whoIsThere = [this] { return SeatNames(); };
  co_await WaitForSeats(gameController, std::move(wait));
  OnConfigDone();
}

// Falls back to a plain seat record when there is no template or the template yields null, so the
// caller can use the reference without a check.
InGameUserDataContainer& GameLogic::NewRecord() {
  InGameUserDataContainer* record =
      dataContainerTemplate ? dataContainerTemplate(GetObject()) : nullptr;
  return record ? *record : NewSeatRecord(GetObject());
}

void GameLogic::OnPlayerControllerSpawned(PlayerController* controller) {
  if (!seats_.Add(controller) || !configDone_) return;
  // A controller that arrives after the set-up gets its record at its place.
  const int at = seats_.IndexOf(controller);
  InGameUserDataContainer& record = NewRecord();
  FillSeatRecord(record, *controller, at, false, controller->HasInputAuthority());
  // The place is capped at the list's end, since inserting beyond it is undefined: a controller at
  // place 2 with only one record present goes in at 1.
  allPlayerInGameData.insert(
      allPlayerInGameData.begin() + static_cast<std::ptrdiff_t>(std::min(
                                        static_cast<size_t>(at), allPlayerInGameData.size())),
      &record);
  if (controller->HasInputAuthority()) realPlayerInGameData = &record;
}

void GameLogic::OnPlayerControllerDespawned(PlayerController* controller) {
  if (!controller) return;
  // Listeners find the leaving player by its station while it is still listed.
  OnPlayerLeft.Invoke(controller->PlayerInGameIndex);
  seats_.Remove(controller);
}

void GameLogic::OnConfigDone() {
  // The local controller has to be known before the rebuild, which receives it as an argument.
  for (PlayerController* p : ExistingPlayers())
    if (p->Object() && p->HasInputAuthority()) {
      localPlayerController = ControllerRef(p);
      break;
    }
  std::function<InGameUserDataContainer&()> make = [this]() -> InGameUserDataContainer& {
    return NewRecord();
  };
  PlayerController* local = localPlayerController.Get();
  RebuildSeatRecords<PlayerController>(
      allPlayerInGameData, spawnedPlayers, make, [](const PlayerController&) { return false; },
      local);
  realPlayerInGameData = nullptr;
  // Relies on the rebuild having made one record per listed controller in the same order. Without
  // a match realPlayerInGameData stays null.
  for (size_t i = 0; i < spawnedPlayers.size(); ++i)
    if (spawnedPlayers[i] == local) realPlayerInGameData = allPlayerInGameData[i];
  // Set before the game and the listeners are told, so that a controller arriving from here on
  // gets its record in OnPlayerControllerSpawned.
  configDone_ = true;
  seats_.SetSeated(true);
  if (gameController) gameController->OnGameReady();
  OnConfigDoneAndPlayersSpawned.Invoke();
}

void GameLogic::RebindSpawnedPlayersToCurrentLevel() {
  if (!currentPlayerAreaEnvironment) return;
  for (size_t i = 0; i < spawnedPlayers.size(); ++i) {
    PlayerController* p = spawnedPlayers[i];
    if (p->IsDestroyed()) continue;
    int idx = p->PlayerInGameIndex;
    // A seat without a station in this environment falls back to its place in the list. With three
    // stations, seat 4 listed at position 2 moves to station 2. If that place has no station
    // either, AssignLevelArea receives null.
    if (!GetPlayerArea(idx)) idx = static_cast<int>(i);
    p->AssignLevelArea(GetPlayerArea(idx), idx);
  }
}

}  // namespace game::DrawIt

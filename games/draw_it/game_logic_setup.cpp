// GameLogic's set-up: the environment for the number of players, one controller per player, the
// players' result records, and the binding of the players to their stations at each level.

#include <algorithm>

#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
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

void GameLogic::Spawned() {
  configDone_ = false;
}

void GameLogic::Despawned(net::NetworkRunner*, bool) {
  StopScanAnims();
  if (configRoutine_) StopRoutine(configRoutine_);
  configRoutine_ = 0;
}

std::vector<PlayerController*> GameLogic::ExistingPlayers() const {
  std::vector<PlayerController*> out;
  for (const ControllerRef& ref : spawnedPlayers)
    if (PlayerController* p = ref.Get()) out.push_back(p);
  return out;
}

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
    if (std::find(out.begin(), out.end(), ref) == out.end()) out.push_back(ref);
  }
  return out;
}

PlayerController* GameLogic::FindLiveController(net::PlayerRef player) const {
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
  std::vector<net::PlayerRef> players;
  for (PlayerObject* p : PlayerRegistry::Players())
    if (p->isPlaying) players.push_back(p->Owner());
  if (HasStateAuthority()) HostSpawnAllPlayerControllers(players);
  if (configRoutine_) StopRoutine(configRoutine_);
  configRoutine_ = StartRoutine(ConfigSequence());
}

void GameLogic::SpawnPlayerAreaEnvironment() {
  if (currentPlayerAreaEnvironment) {
    GetApp().Destroy(currentPlayerAreaEnvironment->GetObject());
    currentPlayerAreaEnvironment = nullptr;
    mainCam = nullptr;
  }
  int n = PlayerRegistry::CountInGamePlayers();
  if (n < 1 || n > static_cast<int>(playerAreaEnvironments.size()) ||
      !playerAreaEnvironments[static_cast<size_t>(n - 1)]) {
    engine::LogError(engine::text::Format("[DrawIt] No environment for {0} players.", n));
    return;
  }
  currentPlayerAreaEnvironment = playerAreaEnvironments[static_cast<size_t>(n - 1)](GetObject());
  if (currentPlayerAreaEnvironment) mainCam = currentPlayerAreaEnvironment->Camera;
}

PlayerArea* GameLogic::GetPlayerArea(int index) const {
  if (!currentPlayerAreaEnvironment) return nullptr;
  const auto& areas = currentPlayerAreaEnvironment->PlayerAreas;
  if (index < 0 || index >= static_cast<int>(areas.size())) return nullptr;
  return areas[static_cast<size_t>(index)];
}

void GameLogic::HostSpawnAllPlayerControllers(const std::vector<net::PlayerRef>& players) {
  net::NetworkRunner* runner = Runner();
  if (!runner) return;
  int i = 0;
  for (net::PlayerRef player : players) {
    PlayerArea* area = GetPlayerArea(i);
    if (!area || !area->playerSpawnPoint) {
      engine::LogError(
          engine::text::Format("[DrawIt] Player area or spawn point is missing. Index: {0}", i));
      return;
    }
    glm::vec3 position = area->playerSpawnPoint->GetTransform().Position();
    glm::quat rotation = area->playerSpawnPoint->GetTransform().Rotation();
    int index = i;
    runner->Spawn(playerControllerTemplate, position, rotation, player,
                  [index, position, rotation](net::NetworkRunner&, net::NetworkObject& object) {
                    if (auto* c = object.GetBehaviour<PlayerController>()) {
                      c->PlayerInGameIndex = index;
                      c->SpawnPos = position;
                      c->SpawnRot = rotation;
                    }
                  });
    ++i;
  }
}

engine::Routine GameLogic::ConfigSequence() {
  size_t m = static_cast<size_t>(std::max(PlayerRegistry::CountInGamePlayers(), 0));
  GameLogic* self = this;
  co_await engine::WaitUntil([self, m] { return self->spawnedPlayers.size() >= m; });
  OnConfigDone();
}

void GameLogic::OnPlayerControllerSpawned(PlayerController* controller) {
  if (!controller) return;
  for (const ControllerRef& ref : spawnedPlayers)
    if (ref.Is(controller)) return;
  spawnedPlayers.emplace_back(controller);
}

void GameLogic::OnPlayerControllerDespawned(PlayerController* controller) {
  if (controller) OnPlayerLeft.Invoke(controller->PlayerInGameIndex);
}

void GameLogic::OnConfigDone() {
  for (PlayerController* p : ExistingPlayers())
    if (p->Object() && p->HasInputAuthority()) {
      localPlayerController = ControllerRef(p);
      break;
    }
  for (InGameUserDataContainer* r : allPlayerInGameData)
    if (r) GetApp().Destroy(r->GetObject());
  allPlayerInGameData.clear();
  realPlayerInGameData = nullptr;
  for (const ControllerRef& ref : spawnedPlayers) {
    PlayerController* p = ref.Get();
    InGameUserDataContainer* record =
        dataContainerTemplate ? dataContainerTemplate(GetObject()) : nullptr;
    if (!record) continue;
    PlayerObject* po = p ? p->playerObject : nullptr;
    if (po) {
      record->ConfigThis(po->Nickname->Value(), po->AvatarIndex, po->Index);
      record->GetObject().SetName(po->Nickname->Value() + "--" + po->GetObject().Name());
    }
    record->isAi = false;
    record->playerRef = p && p->Object() ? p->Object()->InputAuthority() : net::PlayerRef();
    record->score = 0;
    allPlayerInGameData.push_back(record);
    if (p && p->Object() && p->HasInputAuthority()) {
      record->isRealPlayer = true;
      realPlayerInGameData = record;
    }
  }
  configDone_ = true;
  if (gameController) gameController->OnGameReady();
  OnConfigDoneAndPlayersSpawned.Invoke();
}

void GameLogic::RebindSpawnedPlayersToCurrentLevel() {
  if (!currentPlayerAreaEnvironment) return;
  for (size_t i = 0; i < spawnedPlayers.size(); ++i) {
    PlayerController* p = spawnedPlayers[i].Get();
    if (!p) continue;
    int idx = p->PlayerInGameIndex;
    if (!GetPlayerArea(idx)) idx = static_cast<int>(i);
    p->AssignLevelArea(GetPlayerArea(idx), idx);
  }
}

}  // namespace game::DrawIt

#include "games/band/game_logic.h"

#include <algorithm>
#include <string>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "games/band/gc_our_band.h"
#include "games/band/player_controller.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"

namespace game::OurBand {

int GameLogic::BotCount(int players) {
  if (players <= 3) return 4 - std::max(players, 0);
  if (players >= 5 && players <= 7) return 8 - players;
  return 0;
}

void GameLogic::ConfigGame() {
  if (HasStateAuthority()) {
    std::vector<net::PlayerRef> players = Runner()->ActivePlayers();
    int seat = 0;
    for (net::PlayerRef player : players) SpawnSeat(player, seat++, false);
    const int bots = BotCount(static_cast<int>(players.size()));
    for (int i = 0; i < bots; ++i, ++seat) SpawnSeat(net::PlayerRef(1000 + seat), seat, true);
  }
  StartRoutine(WaitForPlayers());
}

void GameLogic::SpawnSeat(net::PlayerRef inputAuthority, int seat, bool bot) {
  net::NetworkObject* spawned =
      Runner()->Spawn(playerPrefab, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                      inputAuthority, [seat, bot](net::NetworkRunner&, net::NetworkObject& o) {
                        if (auto* seatController = o.GetBehaviour<PlayerController>()) {
                          seatController->isAi = bot;
                          seatController->playerIndex = seat;
                        }
                      });
  if (!spawned) engine::LogError("[OurBand] Could not spawn seat " + std::to_string(seat));
}

engine::Routine GameLogic::WaitForPlayers() {
  const size_t expected = static_cast<size_t>(std::max(PlayerRegistry::CountInGamePlayers(), 0));
  engine::WaitFor seated =
      engine::WaitUntil([this, expected] { return allPlayers.size() >= expected; });
  co_await seated;
  OnConfigDone();
}

void GameLogic::OnPlayerControllerSpawned(NetworkPlayerController* controller) {
  auto* seat = dynamic_cast<PlayerController*>(controller);
  if (!seat || std::find(allPlayers.begin(), allPlayers.end(), seat) != allPlayers.end()) return;
  allPlayers.push_back(seat);
}

void GameLogic::OnPlayerControllerDespawned(NetworkPlayerController* controller) {
  std::erase(allPlayers, controller);
  if (realPlayer == controller) realPlayer = nullptr;
}

void GameLogic::OnConfigDone() {
  realPlayer = nullptr;
  for (size_t i = 0; i < allPlayers.size(); ++i) {
    PlayerController* seat = allPlayers[i];
    if (seat->HasInputAuthority()) realPlayer = seat;
    seat->playerIndex = static_cast<int32_t>(i);
  }
  if (gc) gc->OnGameReady();
  onGameReady.Invoke();
  isGameReady = true;
  allPlayerInGameData.clear();
  for (size_t i = 0; i < allPlayers.size(); ++i) allPlayerInGameData.push_back(MakeRecord(i));
  if (HasStateAuthority())
    for (PlayerController* seat : allPlayers) seat->RPC_SpawnPlayer(this);
  realPlayerInGameData = nullptr;
  for (size_t i = 0; i < allPlayers.size(); ++i)
    if (allPlayers[i] == realPlayer) realPlayerInGameData = allPlayerInGameData[i];
  if (realPlayerInGameData) realPlayerInGameData->isRealPlayer = true;
  ReportGameEvent(GetApp(),
                  "band ready with " + std::to_string(allPlayerInGameData.size()) + " records");
}

InGameUserDataContainer* GameLogic::MakeRecord(size_t position) {
  if (!dataContainerPrefab) return nullptr;
  PlayerController* seat = allPlayers[position];
  InGameUserDataContainer& record = dataContainerPrefab(GetObject());
  const int index = static_cast<int>(position);
  record.playerRef = seat->Object()->InputAuthority();
  if (seat->isAi || !seat->playerObject) {
    auto* resources = ResourcesManager::I();
    std::string name = resources ? resources->GetAIName(index) : "[Ai] " + std::to_string(index);
    record.ConfigThis(name, index, seat->playerIndex);
    record.isAi = true;
    record.GetObject().SetName(name);
  } else {
    PlayerObject& player = *seat->playerObject;
    record.ConfigThis(player.Nickname->Value(), player.AvatarIndex, seat->playerIndex);
    record.isAi = false;
    record.GetObject().SetName(record.nickName + "--" + player.GetObject().Name());
  }
  return &record;
}

void GameLogic::EndGame() {
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::End);
  ShowPodiumByScore(allPlayerInGameData);
}

void GameLogic::Despawned(net::NetworkRunner* runner, bool hasState) {
  // Bots have no record to take their seats away: the host despawns every seat with the game.
  if (hasState && runner && runner->IsServer())
    for (PlayerController* seat : std::vector(allPlayers))
      if (seat->IsValid()) runner->Despawn(seat->Object());
  allPlayers.clear();
  realPlayer = nullptr;
}

}  // namespace game::OurBand

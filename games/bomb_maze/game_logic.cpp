#include "games/bomb_maze/game_logic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/peer_warning.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/screen_hooks.h"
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

int GameLogic::BotCount(int humans) {
  if (humans < 4) return 4 - std::max(humans, 0);
  if (humans >= 5 && humans <= 7) return 8 - humans;
  return 0;
}

int GameLogic::LevelGroupFor(int humans) {
  return humans > 4 ? 1 : 0;
}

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

void GameLogic::InitializeGame() {
  Subscribe();
  net::NetworkRunner* runner = Runner();
  const std::vector<net::PlayerRef> players =
      runner ? runner->ActivePlayers() : std::vector<net::PlayerRef>{};
  humanCount = static_cast<int>(players.size());

  // The level: a small maze up to four players, a large one above; the seed picks which.
  const int group = LevelGroupFor(humanCount);
  const std::vector<LevelData>* choices =
      group < static_cast<int>(levels.size()) ? &levels[static_cast<size_t>(group)] : nullptr;
  if ((!choices || choices->empty()) && !levels.empty()) choices = &levels.front();
  if (choices && !choices->empty() && levelTemplate) {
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

  const int bots = BotCount(humanCount);
  seatCount = humanCount + bots;
  if (HasStateAuthority() && runner) {
    std::vector<engine::Transform*> spawns = playerSpawnPositions;
    GetApp().GetRandom().Shuffle(spawns);
    playerSpawnPositions = spawns;
    const size_t n = spawns.size();
    auto at = [&](int i) {
      return n ? spawns[static_cast<size_t>(i) % n]->Position() : glm::vec3(0);
    };
    int i = 0;
    for (net::PlayerRef p : players) {
      SpawnSeat(p, i, false, at(i));
      ++i;
    }
    for (int k = 0; k < bots; ++k)
      SpawnSeat(net::PlayerRef(1000 + k), humanCount + k, true, at(humanCount + k));
  }
  StartRoutine(ConfigSequence());
}

void GameLogic::SpawnSeat(net::PlayerRef authority, int seat, bool bot, const glm::vec3& at) {
  net::NetworkObject* spawned =
      Runner()->Spawn(playerTemplate, at, glm::quat(1, 0, 0, 0), authority,
                      [seat, bot](net::NetworkRunner&, net::NetworkObject& o) {
                        if (auto* controller = o.GetBehaviour<VadidurizPlayerController>()) {
                          controller->IsAI = bot;
                          controller->inGamePlayerIndex = seat;
                        }
                      });
  if (!spawned) engine::LogError("[Vadiduriz] Could not spawn seat " + std::to_string(seat));
}

int GameLogic::ExpectedSeats() const {
  // The players of the match still in the room, and the bots.
  const int stillHere = std::min(std::max(PlayerRegistry::CountInGamePlayers(), 0), humanCount);
  return stillHere + BotCount(humanCount);
}

engine::Routine GameLogic::ConfigSequence() {
  const double start = GetApp().GetTime().time;
  while (true) {
    if (static_cast<int>(spawnedPlayers.size()) >= ExpectedSeats()) break;
    if (GetApp().GetTime().time - start >= kSetUpTimeout) {
      std::string who;
      for (const VadidurizPlayerController* p : spawnedPlayers)
        who += (who.empty() ? "" : ", ") + SeatName(p);
      engine::LogWarning(engine::text::Format(
          "[Vadiduriz] Set-up goes on after {0} s with {1} of {2} seats: {3}", kSetUpTimeout,
          static_cast<int>(spawnedPlayers.size()), ExpectedSeats(), who.empty() ? "nobody" : who));
      break;
    }
    co_await engine::NextFrame();
  }
  if (spawnedPlayers.empty()) {
    engine::LogWarning("[Vadiduriz] Nobody came to the bomb maze; back to the lobby");
    if (auto* notices = ScreenHook<IPeerNotifications>())
      notices->ShowNotification("The game could not start", NotificationBgColor::Red);
    if (GameLoader* loader = GameLoader::Instance(); loader && HasStateAuthority())
      loader->RPC_ReturnAllToLobby();
    else if (auto* phases = GameManager::I())
      phases->ChangeGameState(GamePhase::Lobby);
    co_return;
  }
  OnConfigDone();
}

void GameLogic::OnPlayerControllerSpawned(NetworkPlayerController* controller) {
  auto* seat = dynamic_cast<VadidurizPlayerController*>(controller);
  if (!seat ||
      std::find(spawnedPlayers.begin(), spawnedPlayers.end(), seat) != spawnedPlayers.end())
    return;
  // Seat order, written by the host before the spawn, never the order of arrival.
  auto at =
      std::upper_bound(spawnedPlayers.begin(), spawnedPlayers.end(), seat,
                       [](const VadidurizPlayerController* a, const VadidurizPlayerController* b) {
                         return a->inGamePlayerIndex.Get() < b->inGamePlayerIndex.Get();
                       });
  const auto position = at - spawnedPlayers.begin();
  spawnedPlayers.insert(at, seat);
  seatDead.insert(seatDead.begin() + position, 0);
  // A seat that comes after the set-up gets its record in the same place.
  if (configDone && recordTemplate) {
    InGameUserDataContainer& record = recordTemplate(GetObject());
    allPlayerInGameData.insert(allPlayerInGameData.begin() + position, &record);
  }
}

void GameLogic::OnConfigDone() {
  configDone = true;
  localController = nullptr;
  for (VadidurizPlayerController* p : spawnedPlayers)
    if (Present(p) && p->HasInputAuthority() && !p->IsAI) {
      localController = p;
      localPlayerSpawnPosition = p->GetTransform().Position();
      break;
    }
  allPlayerInGameData.clear();
  auto* resources = ResourcesManager::I();
  for (size_t i = 0; i < spawnedPlayers.size(); ++i) {
    VadidurizPlayerController* p = spawnedPlayers[i];
    if (!recordTemplate) break;
    if (!p) continue;
    InGameUserDataContainer& record = recordTemplate(GetObject());
    const int index = static_cast<int>(i);
    if (p->IsAI || !p->playerObject) {
      record.ConfigThis(resources ? resources->GetAIName(index) : "[Ai] " + std::to_string(index),
                        -1, index);
      record.isAi = true;
    } else {
      PlayerObject& player = *p->playerObject;
      record.ConfigThis(player.Nickname->Value(), player.AvatarIndex, player.Index);
      record.playerRef = player.Ref;
    }
    record.isRealPlayer = p == localController;
    record.GetObject().SetName(record.nickName);
    allPlayerInGameData.push_back(&record);
  }
  OnConfigDoneAndPlayersSpawned.Invoke();
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
  ReportGameEvent(GetApp(), "bomb maze ready with " + std::to_string(spawnedPlayers.size()) +
                                " seats on " +
                                (currentLevelData ? currentLevelData->name : std::string("?")));
}

std::string GameLogic::SeatName(const VadidurizPlayerController* player) const {
  const int i = IndexOf(player);
  if (i >= 0 && static_cast<size_t>(i) < allPlayerInGameData.size() &&
      allPlayerInGameData[static_cast<size_t>(i)])
    return allPlayerInGameData[static_cast<size_t>(i)]->nickName;
  if (player && player->playerObject) return player->playerObject->Nickname->Value();
  return "[Ai]" + std::to_string(i);
}

int GameLogic::IndexOf(const NetworkPlayerController* controller) const {
  for (size_t i = 0; i < spawnedPlayers.size(); ++i)
    if (spawnedPlayers[i] == controller) return static_cast<int>(i);
  return -1;
}

// --- Deaths, scores and the end

int GameLogic::AlivePlayerCount() const {
  int n = 0;
  for (uint8_t dead : seatDead)
    if (!dead) ++n;
  return n;
}

void GameLogic::InvokeOnPlayerDied(VadidurizPlayerController* player) {
  const int index = IndexOf(player);
  if (index >= 0) seatDead[static_cast<size_t>(index)] = 1;
  if (index >= 0 && static_cast<size_t>(index) < allPlayerInGameData.size())
    allPlayerInGameData[static_cast<size_t>(index)]->score =
        static_cast<float>(AlivePlayerCount() * -100);
  CheckEndGameCondition();
  if (player && player == localController) OnLocalPlayerDead.Invoke();
  OnPlayerDied.Invoke(player);
}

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
  onPlayerLeft.Invoke(index);
  if (index < 0) return;
  VadidurizPlayerController* seat = spawnedPlayers[static_cast<size_t>(index)];
  if (seat == localController) localController = nullptr;
  // The camera lets go of a character that goes.
  if (FollowCamera && seat &&
      (FollowCamera->target == seat->interpolationTarget ||
       FollowCamera->target == &seat->GetTransform()))
    FollowCamera->target = nullptr;
  spawnedPlayers[static_cast<size_t>(index)] = nullptr;
  // A match does not wait for a player who left.
  if (HasStateAuthority() && IsValid()) CheckEndGameCondition();
}

void GameLogic::EndLevel(net::PlayerRef) {
  if (!InPlayablePhase()) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[Vadiduriz] RPC_EndLevel ignored outside the game");
    return;
  }
  if (gameCanvas) gameCanvas->SetActive(false);
  if (GameController) GameController->isGameStarted = false;
  StartRoutine(ShowEndAfterDelay());
}

engine::Routine GameLogic::ShowEndAfterDelay() {
  co_await engine::WaitSeconds(kEndDelay);
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::End);
  ShowPodiumByScore(allPlayerInGameData);
}

void GameLogic::InvokeOnCellDestroyedBy(int ownerID, const glm::vec3& destroyPos, int x, int y) {
  if (localController && ownerID == localController->inGamePlayerIndex.Get())
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  OnCellDestroyedBy.Invoke(ownerID, destroyPos, x, y);
}

void GameLogic::InvokeOnLocalPlayerGotPowerUp(VadidurizPowerUpType type) {
  OnLocalPlayerGotPowerUp.Invoke(type);
}

// --- Bombs

void GameLogic::AddLiveBomb(BombBase* bomb) {
  if (bomb && std::find(liveBombs_.begin(), liveBombs_.end(), bomb) == liveBombs_.end())
    liveBombs_.push_back(bomb);
}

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
  _toExplode.clear();
  for (auto& [cell, list] : _cellToBombs)
    if (list.size() >= 2)
      for (BombBase* b : list) _toExplode.push_back(b->bombIndex);
  for (int id : _toExplode) ExplodeBomb(id);
}

void GameLogic::BombSpawned(glm::vec3 pos, int32_t id, int32_t type, int32_t power) {
  if (!InPlayablePhase()) return;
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
      d = nullptr;
      dummy->Remove();
      break;
    }
  std::erase(activeBombs, nullptr);
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Vadiduriz_BombExplode, 0.8f, 1.2f, 0.6f);
  _bombMeta.erase(id);
  if (terrainManager) terrainManager->ExplodeSplitDirected(pos, budget, owner);
  OnBombExplodedBy.Invoke(owner, pos, budget);
}

void GameLogic::KickBomb(int32_t id, glm::vec3 start, glm::vec3 to) {
  if (!InPlayablePhase()) return;
  if (!Finite(start) || !Finite(to)) return;
  if (BombDummyBase* dummy = FindBombDummy(id)) dummy->KickBomb(start, to);
}

// --- End of the game

void GameLogic::Despawned(net::NetworkRunner* runner, bool hasState) {
  Unsubscribe();
  // Bots and bombs have no player to take them away: the host despawns them with the game.
  if (hasState && runner && runner->IsServer()) {
    for (BombBase* b : std::vector(liveBombs_))
      if (b && b->IsValid()) runner->Despawn(b->Object());
    for (VadidurizPlayerController* p : std::vector(spawnedPlayers))
      if (Present(p)) runner->Despawn(p->Object());
  }
  liveBombs_.clear();
  spawnedPlayers.clear();
  localController = nullptr;
}

void GameLogic::OnDestroy() {
  Unsubscribe();
}

}  // namespace game::Vadiduriz

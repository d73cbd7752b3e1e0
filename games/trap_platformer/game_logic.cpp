#include "games/trap_platformer/game_logic.h"

#include <algorithm>
#include <string>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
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

bool PopUpOpen() {
  LobbyInfo* lobby = LobbyInfo::I();
  return lobby && lobby->isAnyGameSettingsOpen;
}

std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "nobody" : out;
}

}  // namespace

void GameLogic::Awake() {
  if (auto* events = EventManager::I())
    despawnHandle_ = events->OnPlayerControllerDespawned.Add(
        [this](NetworkPlayerController* c) { OnOnPlayerControllerDespawned(c); });
}

void GameLogic::OnDisable() {
  if (despawnHandle_)
    if (auto* events = EventManager::I())
      events->OnPlayerControllerDespawned.Remove(despawnHandle_);
  despawnHandle_ = 0;
}

// --- Building a level

void GameLogic::InitializeGame(const LevelTemplate& levelToLoad) {
  if (configRoutine_) StopRoutine(configRoutine_);
  configRoutine_ = 0;
  isInitializingLevel = true;
  net::NetworkRunner* runner = Runner();
  if (!runner) return;
  const int32_t id = runner->Tick();
  if (!HasStateAuthority()) {
    configRoutine_ = StartRoutine(ConfigSequence());
    return;
  }
  isLevelCompleted = false;
  skipVoters_.clear();
  if (currentLevelData && currentLevelData->IsValid()) runner->Despawn(currentLevelData->Object());
  currentLevelData = nullptr;
  if (!spawnedPlayers.empty()) {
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
                      if (data->spawnPoint) SpawnAllPlayerControllers(*data->spawnPoint, id);
                      configRoutine_ = StartRoutine(ConfigSequence());
                    });
  if (!level) engine::LogError("[ZivuZazarave] Could not spawn the level template");
}

void GameLogic::SpawnAllPlayerControllers(engine::Transform& spawnPoint, int32_t levelIndex) {
  net::NetworkRunner* runner = Runner();
  if (!runner) return;
  const glm::vec3 at = spawnPoint.Position();
  // Facing world -z, up +y.
  const glm::quat facing = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
  int count = 0;
  std::vector<int> usedAvatars;
  for (net::PlayerRef player : runner->ActivePlayers()) {
    PlayerObject* record = PlayerRegistry::GetPlayer(player);
    if (!record || !record->isPlaying) continue;
    usedAvatars.push_back(record->AvatarIndex);
    const int index = count++;
    runner->Spawn(playerControllerTemplate, at, facing, player,
                  [index, levelIndex](net::NetworkRunner&, net::NetworkObject& o) {
                    if (auto* pc = o.GetBehaviour<PlayerController>()) {
                      pc->PlayerInGameIndex = index;
                      pc->spawnedLevelIndex = levelIndex;
                    }
                  });
  }
  // Replay-driven characters, each with an avatar no player uses.
  for (ReplayDataSO* replay : GetReplayData()) {
    if (!replay || replay->Inputs.empty()) continue;
    std::vector<int> free;
    for (int a = 0; a < 8; ++a)
      if (std::find(usedAvatars.begin(), usedAvatars.end(), a) == usedAvatars.end())
        free.push_back(a);
    engine::Random& random = GetApp().GetRandom();
    replay->avatarIndex =
        free.empty() ? random.Range(0, 9)
                     : free[static_cast<size_t>(random.Range(0, static_cast<int>(free.size())))];
    usedAvatars.push_back(replay->avatarIndex);
    const int index = count++;
    runner->Spawn(playerControllerTemplate, at, facing, net::PlayerRef::None(),
                  [index, levelIndex, replay](net::NetworkRunner&, net::NetworkObject& o) {
                    if (auto* pc = o.GetBehaviour<PlayerController>()) {
                      pc->PlayerInGameIndex = index;
                      pc->spawnedLevelIndex = levelIndex;
                      pc->replayData = replay;
                    }
                  });
  }
}

std::vector<ReplayDataSO*> GameLogic::GetReplayData() {
  return {};
}

int GameLogic::PresentInGamePlayers() const {
  int n = 0;
  net::NetworkRunner* runner = Runner();
  for (PlayerObject* record : PlayerRegistry::Players())
    if (record && record->isPlaying && (!runner || runner->IsPlayerActive(record->Ref))) ++n;
  return n;
}

engine::Routine GameLogic::ConfigSequence() {
  const double started = GetApp().GetTime().unscaledTime;
  // Checked from the next frame on; the players still present are waited for, not those who
  // left while the level loaded.
  do {
    co_await engine::NextFrame();
    if (static_cast<int>(spawnedPlayers.size()) >= PresentInGamePlayers()) break;
    if (GetApp().GetTime().unscaledTime - started > kConfigTimeoutSeconds) {
      std::vector<std::string> here;
      for (PlayerController* p : spawnedPlayers)
        if (p && p->Object()) here.push_back(p->Object()->InputAuthority().ToString());
      engine::LogWarning("[ZivuZazarave] Gave up waiting for every character after " +
                         std::to_string(static_cast<int>(kConfigTimeoutSeconds)) +
                         " s; going on with " + Names(here));
      break;
    }
  } while (true);
  OnConfigDone();
}

void GameLogic::OnConfigDone() {
  configRoutine_ = 0;
  for (PlayerController* p : spawnedPlayers)
    if (p && p->Object() && p->HasInputAuthority()) {
      localPlayerController = p;
      break;
    }
  for (InGameUserDataContainer* record : allPlayerInGameData)
    if (record && !record->IsDestroyed()) GetApp().Destroy(record->GetObject());
  allPlayerInGameData.clear();
  levelSkipVotes.assign(spawnedPlayers.size(), false);
  for (PlayerController* p : spawnedPlayers) {
    if (!recordTemplate) break;
    InGameUserDataContainer& record = recordTemplate(GetObject());
    if (p->replayData) {
      record.ConfigThis(p->replayData->PlayerName, p->replayData->avatarIndex,
                        p->PlayerInGameIndex);
      record.isAi = true;
      record.GetObject().SetName(p->replayData->name);
    } else if (PlayerObject* player = p->playerObject) {
      record.ConfigThis(player->Nickname->Value(), player->AvatarIndex, player->Index);
      record.GetObject().SetName(record.nickName + "--" + player->GetObject().Name());
    } else {
      record.ConfigThis("Player " + std::to_string(p->PlayerInGameIndex.Get() + 1), 0,
                        p->PlayerInGameIndex);
    }
    record.playerRef = p->Object()->InputAuthority();
    record.isRealPlayer = p == localPlayerController;
    allPlayerInGameData.push_back(&record);
  }
  RefreshSkipCards();
  isInitializingLevel = false;
  OnConfigDoneAndPlayersSpawned.Invoke();
  OnCompleteCountChanged.Invoke(0, static_cast<int>(spawnedPlayers.size()));
  ReportGameEvent(GetApp(), "platformer level ready with " + std::to_string(spawnedPlayers.size()) +
                                " players");
}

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
  if (!p || std::find(spawnedPlayers.begin(), spawnedPlayers.end(), p) != spawnedPlayers.end())
    return;
  spawnedPlayers.push_back(p);
}

void GameLogic::OnPlayerControllerDespawned(NetworkPlayerController* controller) {
  std::erase(spawnedPlayers, controller);
  if (localPlayerController == controller) localPlayerController = nullptr;
  if (!isInitializingLevel && gameController && IsValid()) CheckLevelCompletion();
}

int GameLogic::IndexOfPlayer(net::PlayerRef player) const {
  for (size_t i = 0; i < spawnedPlayers.size(); ++i)
    if (spawnedPlayers[i] && spawnedPlayers[i]->Object() &&
        spawnedPlayers[i]->Object()->InputAuthority() == player)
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
  const net::PlayerRef sender = info.Source.IsNone() ? Runner()->LocalPlayer() : info.Source;
  // A vote counts only for the sender itself, and only with a character in this level.
  if (requestingPlayer != sender) {
    Runner()->WarnAboutPeer(sender, "[ZivuZazarave] Skip vote of " + sender.ToString() + " for " +
                                        requestingPlayer.ToString() + " ignored");
    return;
  }
  const int index = IndexOfPlayer(sender);
  if (index < 0) return;
  if (!skipVoters_.insert(sender).second) return;
  BroadcastSkipVotes();
  if (BelongsToCurrentLevel(spawnedPlayers[static_cast<size_t>(index)])) CheckLevelSkip();
}

void GameLogic::BroadcastSkipVotes() {
  if (!IsValid()) return;
  RPC_SkipVotes(std::vector<net::PlayerRef>(skipVoters_.begin(), skipVoters_.end()));
}

void GameLogic::ApplySkipVotes(const std::vector<net::PlayerRef>& voters) {
  GameManager* phases = GameManager::I();
  if (!phases || phases->currentGamePhase != GamePhase::Game) return;
  // At most one entry per character: a longer list is malformed.
  if (voters.size() > spawnedPlayers.size() + PlayerRegistry::kCapacity) return;
  levelSkipVotes.assign(spawnedPlayers.size(), false);
  for (net::PlayerRef voter : voters) {
    const int index = IndexOfPlayer(voter);
    if (index >= 0) levelSkipVotes[static_cast<size_t>(index)] = true;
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
  for (PlayerController* p : spawnedPlayers)
    if (!p || !p->Object() || !skipVoters_.count(p->Object()->InputAuthority())) return;
  gameController->OnLevelCompleted();
}

void GameLogic::OnOnPlayerControllerDespawned(NetworkPlayerController* controller) {
  const int index = static_cast<int>(
      std::find(spawnedPlayers.begin(), spawnedPlayers.end(), controller) - spawnedPlayers.begin());
  const bool found = index < static_cast<int>(spawnedPlayers.size());
  onPlayerLeft.Invoke(found ? index : -1);
  if (PopUpOpen()) return;
  if (found && index < static_cast<int>(levelSkipVotes.size()))
    levelSkipVotes.erase(levelSkipVotes.begin() + index);
  auto* p = dynamic_cast<PlayerController*>(controller);
  if (HasStateAuthority() && found && p && BelongsToCurrentLevel(p)) {
    // The leaving player's vote goes with them and the others' votes decide, all without the
    // leaving character, which is still in the list here (the host's own copy of the votes is
    // laid out by the list).
    std::erase(spawnedPlayers, p);
    if (p->Object() && skipVoters_.erase(p->Object()->InputAuthority())) BroadcastSkipVotes();
    CheckLevelSkip();
    spawnedPlayers.insert(spawnedPlayers.begin() + index, p);
  }
  if (InGameUI* ui = gameController ? gameController->inGameUI : nullptr) {
    // The cards of the players who remain.
    std::vector<InGameUserDataContainer*> remaining = allPlayerInGameData;
    if (found && index < static_cast<int>(remaining.size()))
      remaining.erase(remaining.begin() + index);
    ui->ConfigSkipLevelAvatars(remaining, levelSkipVotes);
    for (size_t i = 0; i < levelSkipVotes.size(); ++i)
      if (levelSkipVotes[i]) ui->OnPlayerVotedSkip(static_cast<int>(i));
  }
}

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

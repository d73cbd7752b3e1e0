/*
 * Runs a mini-game load as a chain of RPCs sent by the host. LoadGame prepares the peers and
 * spawns the controller on the host; loaded reports then fill loadedPlayers_ until its size
 * reaches that of expectedPlayers_. FixedUpdateNetwork watches those counts, sends the countdown
 * and, once the timer expires, the start. The flags isGameLoading and isTimerRunning gate these
 * two steps, so each is sent once per load. The way back to the lobby goes through GameManager's
 * phase event, where OnGamePhaseChange clears the load. The end-of-game handshake is separate and
 * uses its own set of acknowledgements.
 */
#include "core/room/game_loader.h"

#include <string>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_controller.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/room_templates.h"
#include "core/room/screen_hooks.h"
#include "core/room/session_hooks.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/text.h"
#include "net/network_config.h"
#include "net/network_runner.h"

namespace game {

GameLoader* GameLoader::Instance() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameLoader>() : nullptr;
}

// --- Lifecycle

void GameLoader::Spawned() {
  GetApp().SetSingleton<GameLoader>(this);
  // Keeps a repeated Spawned from adding a second listener. Without a GameManager the flag stays
  // false, so a later spawn can still subscribe.
  if (subscribed_) return;
  if (auto* phases = GetApp().Singleton<GameManager>()) {
    phases->OnGamePhaseChange.Add(this, [this](GamePhase phase) { OnGamePhaseChange(phase); });
    subscribed_ = true;
  }
}

void GameLoader::Despawned(net::NetworkRunner*, bool) {
  // Empties the slot only while it holds this object, so a loader that has since taken its place
  // stays registered.
  if (GetApp().Singleton<GameLoader>() == this) GetApp().SetSingleton<GameLoader>(nullptr);
  currentGameNetworkObject = nullptr;
  currentGameController = nullptr;
  Unsubscribe();
}

void GameLoader::OnDestroy() {
  Unsubscribe();
}

void GameLoader::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* phases = GetApp().Singleton<GameManager>()) phases->OnGamePhaseChange.RemoveAll(this);
}

// --- Load

std::string GameLoader::LoadRefusal(int gameIndex) {
  auto* resources = ResourcesManager::I();
  // The range is tested before GameList is indexed below.
  if (!resources || gameIndex < 0 || gameIndex >= resources->GameCount())
    return engine::text::Format("game {0} is out of range", gameIndex);
  const GameData& data = *resources->GameList[static_cast<size_t>(gameIndex)];
  const std::string& templateName = data.GetGameControllerTemplate();
  engine::App* app = engine::App::CurrentOrNull();
  // The template is looked up in this peer's own configuration, so the answer belongs to this
  // peer; LoadGame therefore asks again wherever the RPC arrives.
  if (templateName.empty() || !app ||
      !net::NetworkConfig::Of(*app).FindTemplate(TemplateIdOfName(templateName)))
    return engine::text::Format("game {0} ({1}) has no controller template", gameIndex,
                                data.GameName);
  return "";
}

bool GameLoader::HostLoadGame(int gameIndex) {
  if (!HasStateAuthority()) {
    engine::LogWarning("[GameLoader] Only the host loads a game");
    return false;
  }
  std::string refusal = LoadRefusal(gameIndex);
  if (!refusal.empty()) {
    engine::LogWarning("[GameLoader] Load refused: " + refusal);
    return false;
  }
  // Sent only after the host's own check has passed, so clients are not told to load a game the
  // host itself would ignore.
  RPC_LoadGame(gameIndex, 0);
  return true;
}

void GameLoader::LoadGame(int32_t gameIndex, int32_t) {
  // Checked on every peer before anything changes: a load that cannot start leaves the room in
  // the lobby, with no overlay and nobody marked playing.
  std::string refusal = LoadRefusal(gameIndex);
  if (!refusal.empty()) {
    engine::LogWarning("[GameLoader] RPC_LoadGame ignored: " + refusal);
    return;
  }
  engine::App& app = GetApp();
  // LoadRefusal has just shown that the catalogue exists and the index is in range, so neither is
  // tested again.
  const GameData& data =
      *app.Singleton<ResourcesManager>()->GameList[static_cast<size_t>(gameIndex)];
  bool host = HasStateAuthority();
  // A countdown of an earlier load must not start this game.
  ClearCountDown();
  if (host)
    if (auto* lobby = app.Singleton<LobbyInfo>()) lobby->isLobbyPlayingGame = true;
  // Clients mark their copies too, so the controller that follows in this tick sees them.
  PlayerRegistry::SetAllPlayersInGameState(true);
  if (auto* overlay = app.Singleton<IConnectingOverlay>())
    overlay->ShowLoading("Game will start soon!");
  // The rest is host work. A client has marked its players and shown the overlay, and now waits
  // for the countdown RPC.
  if (!host) return;

  net::NetworkRunner* runner = Runner();
  if (auto* session = app.Singleton<IRoomSession>()) session->CloseMatchmakingBecauseGameStarted();
  const std::string& templateName = data.GetGameControllerTemplate();
  loadedPlayerCount = 0;
  loadedPlayers_.clear();
  // Closes the gate in FixedUpdateNetwork while the counts and sets are rebuilt.
  isGameLoading = false;
  if (currentGameNetworkObject && currentGameNetworkObject->IsValid())
    runner->Despawn(currentGameNetworkObject);
  currentGameNetworkObject = nullptr;
  currentGameController = nullptr;
  // The connected players with a record: bots are not players, and a player without a record
  // has no controller to report from.
  expectedPlayers_.clear();
  for (net::PlayerRef p : runner->ActivePlayers())
    if (PlayerObject* record = PlayerRegistry::GetPlayer(p))
      if (record->isPlaying) expectedPlayers_.insert(p);
  // The expected set is complete before the spawn below, so a report made while the controller
  // spawns is already matched against this load.
  waitingPlayerCount = static_cast<int>(expectedPlayers_.size());
  int32_t seed = app.GetRandom().Range(0, 999);
  net::NetworkObject* spawned = runner->Spawn(
      TemplateIdOfName(templateName), glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
      Object()->InputAuthority(), [seed](net::NetworkRunner&, net::NetworkObject& o) {
        if (auto* controller = o.GetBehaviour<GameController>()) controller->gameInitSeed = seed;
      });
  if (!spawned) {
    engine::LogError("[GameLoader] Could not spawn the controller " + templateName);
    return;
  }
  currentGameNetworkObject = spawned;
  currentGameController = spawned->GetBehaviour<GameController>();
  // Set last, when both counts are in place. With nobody expected the test is 0 >= 0, and the next
  // host tick starts the countdown.
  isGameLoading = true;
}

bool GameLoader::Server_OnPlayerLoaded(net::PlayerRef player) {
  if (!HasStateAuthority()) return false;
  if (!expectedPlayers_.count(player)) {
    Runner()->WarnAboutPeer(player, "[GameLoader] Ignored a loaded report from " +
                                        player.ToString() + ": not expected in this load");
    return false;
  }
  // insert() tells a first report from a repeat. The count is taken from the set afterwards, so
  // two reports from one player still count as 1.
  if (!loadedPlayers_.insert(player).second) {
    Runner()->WarnAboutPeer(
        player, "[GameLoader] Ignored a repeated loaded report from " + player.ToString());
    return false;
  }
  loadedPlayerCount = static_cast<int>(loadedPlayers_.size());
  engine::LogInfo("Player Loaded Game " + std::to_string(player.PlayerId()) + " total " +
                  std::to_string(loadedPlayerCount));
  return true;
}

void GameLoader::PlayerLeft(net::PlayerRef player) {
  // erase() returns 0 for a player this load did not expect, and nothing changes then.
  if (!HasStateAuthority() || !expectedPlayers_.erase(player)) return;
  loadedPlayers_.erase(player);
  // Both counts shrink with their sets, so a leaver cannot hold up the rest: with 3 expected and 2
  // loaded, the third leaving gives 2 >= 2 and the countdown starts. If a loaded player leaves
  // instead, 1 of 2 is left and the wait goes on.
  waitingPlayerCount = static_cast<int>(expectedPlayers_.size());
  loadedPlayerCount = static_cast<int>(loadedPlayers_.size());
  if (isGameLoading)
    engine::LogInfo(engine::text::Format("[GameLoader] {0} left while loading; waiting for {1}",
                                         player.ToString(), waitingPlayerCount));
}

// --- Countdown and start

void GameLoader::FixedUpdateNetwork() {
  if (!HasStateAuthority()) return;
  if (isGameLoading && loadedPlayerCount >= waitingPlayerCount) {
    // Cleared before sending, otherwise the next tick would send the countdown again.
    isGameLoading = false;
    RPC_StartCountDown();
  }
  if (isTimerRunning && startGameTimer.Expired(*Runner())) {
    RPC_StartGame();
    // Sent once, also when the host's own player does not take part.
    isTimerRunning = false;
  }
}

void GameLoader::StartCountDown() {
  engine::App& app = GetApp();
  auto* phases = app.Singleton<GameManager>();
  float seconds = static_cast<float>(phases ? phases->StartGameCountdown : 3);
  // Each peer builds its own timer from its own runner. The host's copy decides when the game
  // starts; a client's copy only feeds the display in Render.
  startGameTimer = net::TickTimer::CreateFromSeconds(*Runner(), seconds);
  isTimerRunning = true;
  if (auto* overlay = app.Singleton<IConnectingOverlay>()) overlay->HideLoading();
  if (auto* countDown = app.Singleton<ICountDownUI>()) countDown->ShowUI();
}

// Not gated by isTimerRunning: the UI is updated outside a countdown too, and gets an empty value
// when there is no runner.
void GameLoader::Render() {
  if (auto* countDown = GetApp().Singleton<ICountDownUI>())
    countDown->UpdateCountDown(Runner() ? startGameTimer.RemainingTime(*Runner()) : std::nullopt);
}

void GameLoader::StartGame() {
  // On a peer whose player does not take part, neither the controller's hook nor the game-start
  // event runs.
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  if (currentGameController) {
    currentGameController->isGameStarted = true;
    currentGameController->OnEverybodyLoadedGameAndCountdownFinished();
  }
  // Raised after the controller's hook, so listeners meet a game that has already handled its
  // start.
  if (auto* events = GetApp().Singleton<EventManager>()) events->InvokeGameStart();
  isTimerRunning = false;
  if (auto* countDown = GetApp().Singleton<ICountDownUI>()) countDown->HideUI();
}

void GameLoader::ClearCountDown() {
  // Remembered before the flag is cleared, so the UI is hidden only if a countdown was really
  // running.
  bool wasRunning = isTimerRunning;
  isTimerRunning = false;
  startGameTimer = net::TickTimer::None();
  if (wasRunning)
    if (auto* countDown = GetApp().Singleton<ICountDownUI>()) countDown->HideUI();
}

// --- Return to the lobby

void GameLoader::ReturnAllToLobby() {
  engine::App& app = GetApp();
  if (HasStateAuthority())
    if (auto* lobby = app.Singleton<LobbyInfo>()) lobby->isLobbyPlayingGame = false;
  // The controller is not despawned here: OnGamePhaseChange does that when the phase event reports
  // the lobby.
  if (auto* phases = app.Singleton<GameManager>()) phases->ChangeGameState(GamePhase::Lobby);
}

void GameLoader::OnGamePhaseChange(GamePhase phase) {
  if (phase != GamePhase::Lobby || !IsValid()) return;
  ClearCountDown();
  // Each peer stops its own countdown; despawning and the player sets are left to the host.
  if (!HasStateAuthority()) return;
  isGameLoading = false;
  // With the expected set empty, Server_OnPlayerLoaded refuses a late report for the game just
  // left.
  expectedPlayers_.clear();
  loadedPlayers_.clear();
  if (currentGameNetworkObject && currentGameNetworkObject->IsValid())
    Runner()->Despawn(currentGameNetworkObject);
  currentGameNetworkObject = nullptr;
  currentGameController = nullptr;
}

// --- End-of-game handshake

void GameLoader::BeginIntentionalEndShutdownHandshake() {
  if (!HasStateAuthority()) return;
  // Answers to an earlier handshake would otherwise count for this one.
  intentionalEndShutdownAcks.clear();
  RPC_PrepareIntentionalEndShutdown();
}

bool GameLoader::HaveAllClientsAcknowledgedIntentionalEndShutdown() const {
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->IsServer()) return true;
  // The host's own player is skipped because PrepareIntentionalEndShutdown sends no
  // acknowledgement from the host. The list is read afresh on each call, so a client that has
  // disconnected is no longer waited for, and a host alone in the room gets true at once.
  for (net::PlayerRef p : runner->ActivePlayers())
    if (p != runner->LocalPlayer() && !intentionalEndShutdownAcks.count(p)) return false;
  return true;
}

void GameLoader::PrepareIntentionalEndShutdown() {
  engine::App& app = GetApp();
  if (auto* session = app.Singleton<IRoomSession>()) session->MarkIntentionalEndShutdown();
  auto* phases = app.Singleton<GameManager>();
  if (phases && phases->currentGamePhase == GamePhase::Lobby)
    phases->ChangeGameState(GamePhase::Menu);
  // Sent last, so a client the host counts has already marked its session and left the lobby
  // phase.
  if (IsValid() && !HasStateAuthority()) RPC_AcknowledgeIntentionalEndShutdown();
}

void GameLoader::AcknowledgeIntentionalEndShutdown(const net::RpcInfo& info) {
  // The sender is taken from the RPC info, not from an argument. A repeated acknowledgement leaves
  // the set as it is.
  if (info.Source.IsRealPlayer()) intentionalEndShutdownAcks.insert(info.Source);
}

}  // namespace game

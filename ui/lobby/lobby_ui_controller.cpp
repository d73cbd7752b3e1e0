/*
 * Drives the lobby screen from two sources: phase changes open and close it, and the room's hub
 * events update readiness, the action buttons of the focused card and the room name.
 * isAllPlayersReady ties them together: entering the lobby clears it, OnReadinessChanged
 * recomputes it, and a start press depends on it. A start press runs through a chain of checks and
 * ends in the settings popup or in the loader. A ready press does not move the switch itself;
 * OnReadinessChanged sets it from the player's flag.
 */
#include "ui/lobby/lobby_ui_controller.h"

#include <string>

#include "core/app/game_data.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "ui/lobby/lobby_session.h"
#include "ui/lobby/ui_toggle_button.h"
#include "ui/menu/game_card.h"

namespace game {

namespace {

// Accepts null, so a screen with only some of its parts wired still works.
void SetShown(engine::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

LobbyUIController* LobbyUIController::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<LobbyUIController>() : nullptr;
}

void LobbyUIController::Awake() {
  // Registered under both types, so the session layer can find the start button through the
  // interface without knowing this class.
  GetApp().SetSingleton<LobbyUIController>(this);
  GetApp().SetSingleton<ILobbyStartButton>(this);
}

void LobbyUIController::Start() {
  started_ = true;
  Subscribe();
}

void LobbyUIController::OnEnable() {
  // Before Start has run, enabling does not subscribe, as Start will do it. Later enables restore
  // what OnDisable took away.
  if (started_) Subscribe();
}

void LobbyUIController::OnDisable() {
  phase_.Unsubscribe();
  hub_.End();
}

void LobbyUIController::Subscribe() {
  phase_.Subscribe("LobbyUIController", [this](GamePhase p) { OnGamePhaseChange(p); });
  // Without a hub only the phase subscription is made.
  if (EventManager* hub = hub_.Begin()) {
    hub->OnPlayerReadyStateChanged.Add(this, [this] { OnReadinessChanged(); });
    hub->OnGameCardFocused.Add(this, [this](GameCard* card) { OnGameCardFocused(card); });
    hub->onRoomPrivateStatusChanged.Add(this, [this](bool) { UpdateRoomNameText(); });
    // The host may rename itself in the lobby.
    hub->OnPlayerUpdated.Add(this, [this] {
      // Skipped while the name is hidden, because ShowLobbyDelayed writes it when the lobby opens,
      // and while there are no player records to take a host from.
      if (roomNameObject && roomNameObject->ActiveSelf() && PlayerRegistry::CountAll() > 0)
        UpdateRoomNameText();
    });
  }
}

bool LobbyUIController::DoesTheNumberOfPlayersMeetTheRequirements(const GameData& game) {
  const int players = PlayerRegistry::CountPlayers();
  // Both limits are inclusive: a game for 2 to 4 players accepts 4 and refuses 5.
  return players >= game.minPlayers && players <= game.maxPlayers;
}

void LobbyUIController::ShowRefusal(const std::string& text) {
  if (gamePlayerRequirementErrorText) gamePlayerRequirementErrorText->text = text;
  SetShown(gamePlayerRequirementErrorTextHolder, true);
}

void LobbyUIController::HideRefusal() {
  SetShown(gamePlayerRequirementErrorTextHolder, false);
}

void LobbyUIController::OnClickedStartGameButton() {
  net::NetworkRunner* runner = SessionRunner();
  if (!runner) {
    engine::LogError("MatchMaker Runner is null. Cannot start game.");
    return;
  }
  LobbyInfo* lobby = LobbyInfo::I();
  ResourcesManager* resources = ResourcesManager::I();
  const int gameIndex = lobby ? lobby->currentSelectedGameIndex.Get() : -1;
  const GameData* game = resources && lobby ? resources->GetGameData(gameIndex) : nullptr;
  // Cleared before the checks, so an old refusal does not stay up beside the outcome of this
  // press.
  HideRefusal();
  if (!runner->IsServer()) return;
  if (!game) {
    engine::LogWarning("[Lobby] Start ignored: no room or no game selected");
    return;
  }
  // One load at a time: a second press while the game loads or counts down does nothing.
  if (IsLoadUnderWay()) {
    engine::LogInfo("[Lobby] Start ignored: a game is already loading");
    return;
  }
  MatchMaker* mm = MatchMaker::I();
  // Comes before the game's own limits, so a lone host who came through matchmaking is refused
  // even for a game whose minimum is 1.
  if (mm && mm->localPlayerLobbyConnectType == PlayerLobbyConnectType::WithMatchmaking &&
      PlayerRegistry::CountPlayers() < 2) {
    ShowRefusal("At least 2 players are required to start.");
    return;
  }
  // The flags as they are now: a press in the frame the lobby opens, before its first readiness
  // event, is judged like any other.
  if (!isAllPlayersReady) OnReadinessChanged();
  // No text is shown here; OnReadinessChanged has just made the start button non-interactable.
  if (!isAllPlayersReady) return;
  if (!DoesTheNumberOfPlayersMeetTheRequirements(*game)) {
    ShowRefusal("This game only for " + std::to_string(game->minPlayers) + "-" +
                std::to_string(game->maxPlayers) + " players.");
    return;
  }
  // A game with settings is not loaded by this press. It opens the popup, and the start goes on
  // from the choices made there.
  if (game->hasSettings) {
    lobby->RPC_HostOpenedGameSettingsPopUp(gameIndex, false, false);
    return;
  }
  // The loader refuses, before anything is sent, a game that cannot start.
  GameLoader* loader = GameLoader::Instance();
  // The haptic marks a load that was accepted; a refused one gives none.
  if (loader && loader->HostLoadGame(gameIndex))
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

void LobbyUIController::OnClickedPlayerReadyButton() {
  net::NetworkRunner* runner = SessionRunner();
  // Only clients have a ready state to toggle, so a press on the host does nothing.
  if (!runner || runner->IsServer()) return;
  PlayerObject* me = PlayerRegistry::GetPlayer(runner->LocalPlayer());
  if (!me || !me->IsValid() || !me->HasInputAuthority()) return;
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  // Applies a pending reset before the toggle. Left for later, it would clear the flag the player
  // has just set.
  me->FlushReadyReset();
  me->Rpc_ToggleReadyState();
}

void LobbyUIController::OnReadinessChanged() {
  isAllPlayersReady = PlayerRegistry::IsAllPlayersReady();
  if (startGameButton) startGameButton->SetInteractable(isAllPlayersReady);
  if (!playerReadyButtonHolder) return;
  net::NetworkRunner* runner = SessionRunner();
  PlayerObject* me = runner ? PlayerRegistry::GetPlayer(runner->LocalPlayer()) : nullptr;
  // The switch follows the local player's own flag, and a missing runner or record shows it as
  // off.
  playerReadyButtonHolder->SetToggleState(me && me->isPlayerReadyForGame);
}

void LobbyUIController::TurnSwitchOff() {
  if (playerReadyButtonHolder) playerReadyButtonHolder->SetToggleState(false);
}

void LobbyUIController::OnGamePhaseChange(GamePhase phase) {
  switch (phase) {
    case GamePhase::Menu:
      if (topSectionHolder) topSectionHolder->SetAnchoredPosition({0, 0});
      HideUI();
      break;
    case GamePhase::Lobby:
      if (topSectionHolder) topSectionHolder->SetAnchoredPosition({0, -20});
      // Readiness from an earlier stay in the lobby no longer counts, so the flag, the switch and
      // the start button all go back to off until readiness is worked out again.
      isAllPlayersReady = false;
      TurnSwitchOff();
      if (startGameButton) startGameButton->SetInteractable(false);
      ShowUI();
      break;
    case GamePhase::Game:
    case GamePhase::End:
      HideUI();
      break;
  }
  // Runs after each phase change, so a refusal does not carry over into the next phase.
  HideRefusal();
}

void LobbyUIController::ShowUI() {
  // Stops an opening that is still waiting, so that two of them never run side by side.
  if (showRoutine_ && IsRoutineRunning(showRoutine_)) StopRoutine(showRoutine_);
  showRoutine_ = StartRoutine(ShowLobbyDelayed());
}

void LobbyUIController::HideUI() {
  // An opening may still be waiting for the player records. Left running, it would show the
  // buttons after the lobby had closed.
  if (showRoutine_ && IsRoutineRunning(showRoutine_)) StopRoutine(showRoutine_);
  showRoutine_ = 0;
  SetShown(roomNameObject, false);
  SetShown(lobbyUI, false);
  if (playerReadyButtonHolder) SetShown(&playerReadyButtonHolder->GetObject(), false);
  SetShown(startGameButtonHolder, false);
  TurnSwitchOff();
}

engine::Routine LobbyUIController::ShowLobbyDelayed() {
  // The name and the block appear at once, while the role's button waits for the player records.
  SetShown(roomNameObject, true);
  SetShown(lobbyUI, true);
  {
    engine::WaitFor populated =
        engine::WaitUntil([] { return PlayerRegistry::IsFullyPopulated(); });
    co_await populated;
  }
  // With no records there is no host to name, so the text stays as it was and both role buttons
  // stay hidden.
  if (PlayerRegistry::CountAll() == 0) co_return;
  UpdateRoomNameText();
  // Exactly one of the two is shown: start for the host, the ready switch for a client.
  const bool host = IsSessionHost();
  if (playerReadyButtonHolder) SetShown(&playerReadyButtonHolder->GetObject(), !host);
  SetShown(startGameButtonHolder, host);
  // A readiness event may have come while this waited.
  if (startGameButton) startGameButton->SetInteractable(isAllPlayersReady);
}

void LobbyUIController::UpdateRoomNameText() {
  if (!roomNameText) return;
  // The player in slot 0 is taken as the host whose name the room carries.
  PlayerObject* host = PlayerRegistry::GetPlayerBySlot(0);
  LobbyInfo* lobby = LobbyInfo::I();
  // A missing or invalid lobby record reads as public. With the nickname "Ada" the text is "Ada's
  // Public Room", or "Ada's Private Room" when the flag is set.
  const bool isPrivate = lobby && lobby->IsValid() && lobby->isPrivateLobby;
  roomNameText->text = (host ? host->Nickname->Value() : std::string()) +
                       (isPrivate ? "'s Private Room" : "'s Public Room");
  roomNameText->color = normalRoomColor;
}

void LobbyUIController::OnGameCardFocused(GameCard* card) {
  if (CurrentPhase() != GamePhase::Lobby || !card || !card->gameData) return;
  // All holders are hidden first, so the buttons of the card focused before never stay up beside
  // the new ones.
  for (engine::SceneObject* holder : cardActionButtonsHolders) SetShown(holder, false);
  const size_t kind = static_cast<size_t>(card->gameData->cardType);
  // A card type without a slot in the vector shows no action buttons.
  if (kind < cardActionButtonsHolders.size()) SetShown(cardActionButtonsHolders[kind], true);
  SetShown(startButtonLevelSelectionIcon, card->gameData->hasSettings);
  HideRefusal();
}

}  // namespace game

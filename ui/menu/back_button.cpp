/*
 * Shows the back arrow or its popup according to the game phase and the session, and carries out
 * the confirmed answer. Phase events set the arrow through OnGamePhaseChange, while Update polls
 * for the back key and for a room that comes or goes within the Menu phase. The arrow and the
 * popup replace each other on a click or a No.
 */
#include "ui/menu/back_button.h"

#include "core/app/game_manager.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"

namespace game {

namespace {

net::NetworkRunner* SessionRunner() {
  MatchMaker* mm = MatchMaker::I();
  return mm ? mm->Runner() : nullptr;
}

// Without a GameManager the phase counts as Menu, so InRoomWithoutLobby can still report a room.
GamePhase CurrentPhase() {
  GameManager* gm = GameManager::I();
  return gm ? gm->currentGamePhase : GamePhase::Menu;
}

// A live room seen from the Menu phase with no session operation running: a single-player room,
// or one whose game could not start (not a room closing after its game).
bool InRoomWithoutLobby() {
  MatchMaker* mm = MatchMaker::I();
  return mm && mm->Runner() && !mm->IsBusy() && !mm->IsIntentionalEndShutdown() &&
         CurrentPhase() == GamePhase::Menu;
}

}  // namespace

void BackButton::Start() {
  started_ = true;
  Subscribe();
}

void BackButton::OnEnable() {
  // An enable that comes before Start leaves the subscribing to Start; later ones restore what
  // OnDisable dropped.
  if (started_) Subscribe();
}

void BackButton::OnDisable() {
  phase_.Unsubscribe();
}

void BackButton::Subscribe() {
  phase_.Subscribe("BackButton", [this](GamePhase p) { OnGamePhaseChange(p); });
}

void BackButton::OnGamePhaseChange(GamePhase phase) {
  // Refreshed here too, so Update doesn't take the same change for a new one.
  roomWithoutLobby_ = InRoomWithoutLobby();
  if (backButtonHolder)
    backButtonHolder->SetActive(phase == GamePhase::Lobby || phase == GamePhase::Game ||
                                roomWithoutLobby_);
  // The popup's question was worded for the phase that has just ended.
  if (areYouSurePopup) areYouSurePopup->SetActive(false);
}

void BackButton::Update() {
  // A room without a lobby can start or end without a phase change.
  if (const bool without = InRoomWithoutLobby(); without != roomWithoutLobby_) {
    // Outside Menu only the flag is updated, because there the phase alone decides about the
    // arrow.
    roomWithoutLobby_ = without;
    if (CurrentPhase() == GamePhase::Menu) {
      if (backButtonHolder) backButtonHolder->SetActive(without);
      if (areYouSurePopup && !without) areYouSurePopup->SetActive(false);
    }
  }
  if (!GetApp().GetInput().BackPressed()) return;
  // The popup is asked first, so the back key closes an open question before it can open one. With
  // neither showing, the key does nothing.
  if (areYouSurePopup && areYouSurePopup->ActiveSelf())
    OnClickedNo();
  else if (backButtonHolder && backButtonHolder->ActiveSelf())
    OnClickedBackButton();
}

void BackButton::OnClickedBackButton() {
  if (backButtonHolder) backButtonHolder->SetActive(false);
  if (areYouSurePopup) areYouSurePopup->SetActive(true);
  if (!areYouSureText) return;
  const GamePhase phase = CurrentPhase();
  if (phase == GamePhase::Game) {
    if (net::NetworkRunner* runner = SessionRunner())
      areYouSureText->text =
          runner->IsServer() ? "Return all players to lobby?" : "Are you sure to return to lobby?";
  } else if (phase == GamePhase::Lobby || InRoomWithoutLobby()) {
    areYouSureText->text = "Are you sure to leave the game?";
  }
}

void BackButton::OnClickedNo() {
  if (backButtonHolder) backButtonHolder->SetActive(true);
  if (areYouSurePopup) areYouSurePopup->SetActive(false);
}

// Reads the phase afresh, since the answer acts on the present state. The popup is not closed
// here: OnGamePhaseChange and Update do that once the phase or the room has changed.
void BackButton::OnClickedYes() {
  net::NetworkRunner* runner = SessionRunner();
  if (!runner) return;
  const GamePhase phase = CurrentPhase();
  if (phase == GamePhase::Game) {
    if (runner->IsServer()) {
      if (GameLoader* loader = GameLoader::Instance())
        loader->RPC_ReturnAllToLobby();
      else
        engine::LogWarning("BackButton: no game loader to return the players to the lobby");
      // The host only sends the request here and leaves its own phase alone; a client announces
      // its return and then switches its own phase below.
      return;
    }
    if (PlayerObject* me = PlayerRegistry::GetPlayer(runner->LocalPlayer()))
      me->RPC_OnPlayerReturnedLobbyWillingly();
    else
      engine::LogWarning("BackButton: no player record for the local player");
    if (GameManager* gm = GameManager::I()) gm->ChangeGameState(GamePhase::Lobby);
  } else if (phase == GamePhase::Lobby || InRoomWithoutLobby()) {
    // Ok marks a wanted end: DisconnectUI::OnShutdown has no failure text for it.
    runner->Shutdown(true, net::ShutdownReason::Ok);
  }
}

}  // namespace game

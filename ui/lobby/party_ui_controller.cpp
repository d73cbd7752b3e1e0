/*
 * Keeps the party strip in step with the room and drives the invite popup. Player events, phase
 * changes and the show and hide calls end in Rebuild, which fills the menu card at once or starts
 * a coroutine that waits for the player registry. Calls made while that coroutine waits join it,
 * and pendingFresh_ carries the wish to open the popup across to it. The private-room switch goes
 * through MatchMaker, whose resulting lobby type decides what the toggle finally shows.
 */
#include "ui/lobby/party_ui_controller.h"

#include "core/app/game_manager.h"
#include "core/app/user_data.h"
#include "core/room/event_manager.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/screen_hooks.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/platform_os.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "ui/lobby/invite_popup_animation_controller.h"
#include "ui/lobby/lobby_session.h"
#include "ui/lobby/player_card_ui.h"
#include "ui/menu/ui_settings_toggle.h"

namespace game {

namespace {

// Copies a player's room record into card form. `playerIndex` is passed apart from `p.Index`
// because the own card carries -1 whatever its slot. Slot 0 counts as the host.
PlayerCardConfig ConfigOf(const PlayerObject& p, int playerIndex) {
  PlayerCardConfig c;
  c.NickName = p.Nickname->Value();
  c.AvatarPictureIndex = p.AvatarIndex;
  c.IsHostCard = p.Index == 0;
  c.IsReadyToPlay = p.isPlayerReadyForGame;
  c.PlayerIndex = playerIndex;
  c.PlayerRef = p.Ref;
  return c;
}

}  // namespace

// The code is lowercased for the shared message; the popup and the clipboard carry the session
// name unchanged.
std::string PartyUIController::ShareText(const std::string& sessionName) {
  return "Hey!\nJoin my Tandrel room!\nRoom code: " + engine::text::ToLowerInvariant(sessionName);
}

void PartyUIController::Start() {
  started_ = true;
  Subscribe();
  Rebuild(false);
}

void PartyUIController::OnEnable() {
  if (started_) Subscribe();
}

void PartyUIController::OnDisable() {
  phase_.Unsubscribe();
  hub_.End();
}

void PartyUIController::Subscribe() {
  phase_.Subscribe("PartyUIController", [this](GamePhase p) { OnGamePhaseChange(p); });
  // Without a hub no room events are bound, and phase changes alone still reach the panel.
  if (EventManager* hub = hub_.Begin()) {
    auto rebuild = [this] { Rebuild(false); };
    hub->OnPlayerUpdated.Add(this, rebuild);
    hub->OnPlayerJoined.Add(this, rebuild);
    hub->OnPlayerLeft.Add(this, rebuild);
    hub->OnPlayerReadyStateChanged.Add(this, rebuild);
    hub->OnPlayerFailedToJoin.Add(this, [this](ConnectFailedReason) { Rebuild(false); });
    hub->onRoomPrivateStatusChanged.Add(this, [this](bool p) { OnRoomPrivateStatusChanged(p); });
  }
}

// Showing and hiding both just refresh, since what is visible follows from the current phase.
void PartyUIController::ShowUI() {
  Rebuild(false);
}
void PartyUIController::HideUI() {
  Rebuild(false);
}
void PartyUIController::ConfigPartyUI() {
  Rebuild(false);
}

std::string PartyUIController::SessionName() const {
  net::NetworkRunner* runner = SessionRunner();
  return runner ? runner->SessionInfo().Name() : std::string();
}

void PartyUIController::OnGamePhaseChange(GamePhase phase) {
  Rebuild(false);
  if (phase == GamePhase::Lobby) {
    if (sessionCodeText) sessionCodeText->text = SessionName();
    if (privateRoomToggle) {
      // The host's toggle is loaded from MatchMaker and can be operated. A guest's is locked and
      // follows OnRoomPrivateStatusChanged.
      const bool host = IsSessionHost();
      if (host) {
        MatchMaker* mm = MatchMaker::I();
        privateRoomToggle->SetIsOn(mm && mm->CurrentLobbyType() == RoomLobbyType::Private, false,
                                   false);
      }
      privateRoomToggle->interactable = host;
    }
    GameManager* gm = GameManager::I();
    // Joins the rebuild requested above if it is still waiting, and adds the fresh flag. Arriving
    // from the menu counts as fresh; returning from another phase does not, so the popup does not
    // open again by itself.
    Rebuild(gm && gm->previousGamePhase == GamePhase::Menu);
  }
  if (inviteButton) inviteButton->SetActive(phase == GamePhase::Lobby);
  // The popup belongs to the lobby: a game that starts while it is open is not played under it.
  engine::SceneObject* popUp = invitePopUpManager ? invitePopUpManager->invitePopUpHolder : nullptr;
  if (phase != GamePhase::Lobby && popUp && popUp->ActiveSelf())
    invitePopUpManager->CloseInvitePopUp();
}

void PartyUIController::Rebuild(bool isFreshLobby) {
  if (CurrentPhase() == GamePhase::Menu) {
    // The menu needs no room data. A waiting rebuild is stopped so that it cannot overwrite the
    // menu cards, and its fresh flag is dropped with it.
    if (rebuild_ && IsRoutineRunning(rebuild_)) StopRoutine(rebuild_);
    rebuild_ = 0;
    pendingFresh_ = false;
    ConfigMenuCards();
    return;
  }
  // Combined with "or", so a later Rebuild(false) cannot erase a fresh request that the coroutine
  // has not read yet.
  pendingFresh_ = pendingFresh_ || isFreshLobby;
  // Joining is enough because the coroutine reads the players after its waits, so one pass covers
  // the events that came in meanwhile.
  if (rebuild_ && IsRoutineRunning(rebuild_)) return;
  rebuild_ = StartRoutine(ConfigPartyUIDelayed());
}

// Shows the own card alone, from the saved user data. The config keeps its defaults of index -1
// and no player reference, so a tap opens the self inspector and the in-game mark stays off.
void PartyUIController::ConfigMenuCards() {
  for (engine::SceneObject* hole : holes)
    if (hole) hole->SetActive(false);
  for (PlayerCardUI* card : friendPlayerCards)
    if (card) card->GetObject().SetActive(false);
  if (!myPlayerCard) return;
  PlayerCardConfig own;
  own.NickName = UserData::Nickname();
  own.AvatarPictureIndex = UserData::PlayerAvatarIndex();
  myPlayerCard->ConfigPlayerCard(own, false);
}

engine::Routine PartyUIController::ConfigPartyUIDelayed() {
  for (engine::SceneObject* hole : holes)
    if (hole) hole->SetActive(true);
  {
    // Lets further calls in the same frame join this pass instead of each causing its own.
    engine::WaitFor end = engine::WaitEndOfFrame();
    co_await end;
  }
  {
    engine::WaitFor populated =
        engine::WaitUntil([] { return PlayerRegistry::IsFullyPopulated(); });
    co_await populated;
  }
  // Read after both waits, so a fresh request that joined in between still counts. Clearing it
  // makes one request open the popup once.
  const bool fresh = pendingFresh_;
  pendingFresh_ = false;
  PlayerObject* me = PlayerObject::Local();
  if (!me || !me->IsValid()) co_return;
  if (myPlayerCard) myPlayerCard->ConfigPlayerCard(ConfigOf(*me, -1), true);
  std::vector<PlayerObject*> others;
  for (PlayerObject* p : PlayerRegistry::Players())
    if (p->Index != me->Index) others.push_back(p);
  if (me->HasStateAuthority() && fresh) OnClickedInviteButton();
  // The others fill the cards in registry order: with two of them, cards 0 and 1 are set and the
  // rest are hidden, which uncovers their holes. Players beyond the number of cards are not shown.
  for (size_t i = 0; i < friendPlayerCards.size(); ++i) {
    PlayerCardUI* card = friendPlayerCards[i];
    if (!card) continue;
    if (i >= others.size()) {
      card->GetObject().SetActive(false);
      continue;
    }
    const PlayerObject& other = *others[i];
    // A player whose nickname is still empty keeps a hidden card. Activation comes before
    // configuration because the picture tests whether it is active before it does its call setup.
    card->GetObject().SetActive(!other.Nickname->Value().empty());
    card->ConfigPlayerCard(ConfigOf(other, other.Index), true);
  }
}

void PartyUIController::OnRoomPrivateStatusChanged(bool isPrivate) {
  // The host's own toggle is set where the change is made, so this event updates guests.
  if (!privateRoomToggle || !SessionRunner() || IsSessionHost()) return;
  privateRoomToggle->SetIsOn(isPrivate, true, false);
}

void PartyUIController::OnClickedInviteButton() {
  if (CurrentPhase() != GamePhase::Lobby) return;
  if (invitePopUpManager) invitePopUpManager->OpenInvitePopUp();
}

void PartyUIController::OnClickedInviteCloseButton() {
  if (invitePopUpManager) invitePopUpManager->CloseInvitePopUp();
  // Without this the next opening would still say "Copied!".
  if (copyText) copyText->text = kCopyHint;
}

void PartyUIController::OnClickedCopySessionCodeButton() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::Success);
  GetApp().GetPlatform().Clipboard().SetText(SessionName());
  if (copyText) copyText->text = "Copied!";
}

void PartyUIController::OnClickShareButton() {
  GetApp().GetPlatform().ShareSheet().ShareText(
      ShareText(SessionName()), [](engine::ShareResult result) {
        engine::LogInfo("Share Sheet was closed. Result code: " +
                        std::string(engine::ShareResultName(result)));
      });
}

void PartyUIController::OnClickedPrivateRoomToggle() {
  if (!privateRoomToggle || !IsSessionHost()) return;
  MatchMaker* mm = MatchMaker::I();
  if (!mm) return;
  // The request may be refused, so the lobby type is read back. If the host switches to public and
  // is refused, `wanted` is false and `isPrivate` true: the toggle returns to on and the red
  // notice appears.
  const bool wanted = privateRoomToggle->IsOn();
  mm->SetRoomPrivate(wanted);
  const bool isPrivate = mm->CurrentLobbyType() == RoomLobbyType::Private;
  // A refused change springs back, and says why.
  privateRoomToggle->SetIsOn(isPrivate, false, false);
  if (wanted != isPrivate)
    if (auto* notices = ScreenHook<IPeerNotifications>())
      notices->ShowNotification(kRefusedPublic, NotificationBgColor::Red);
}

}  // namespace game

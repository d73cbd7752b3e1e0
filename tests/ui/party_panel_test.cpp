// The party panel on host and client peers: the cards in the menu and in the room, the invite
// popup that opens by itself for a host fresh from the menu, copy and share, the close
// animation, and the host's private-room switch with its refusal.

#include <string>

#include <gtest/gtest.h>

#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/session/match_maker.h"
#include "engine/platform_os.h"
#include "engine/ui/inspect.h"
#include "net/network_runner.h"
#include "tests/ui/lobby_screens.h"
#include "ui/lobby/party_ui_controller.h"
#include "ui/menu/ui_settings_toggle.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using engine::ui::Press;
using lobbytest::Card;
using lobbytest::LobbyFixture;
using sessiontest::SessionPeer;

// Runs a host and its guests as separate peers and reads their party panels through scene node
// paths. A test adds its peers, lets one host a room, and passes the room code that Host returns
// to Join for the others. Calls that reach a peer's singletons or components go through that
// peer's In(), and the Seconds or StepUntil that follow give the network and the animations time
// before the checks. Since every peer has a scene of its own, the same path can give different
// answers on host and guest.
class PartyPanelTest : public LobbyFixture {
 protected:
  // Searches the peer's app on each call and dereferences the result unchecked, so the peer must
  // already have its lobby screens.
  static PartyUIController& Party(SessionPeer& p) {
    return *p.app->FindObjectOfType<PartyUIController>();
  }
  static bool Shown(SessionPeer& p, const std::string& path) { return NodeActive(*p.app, path); }
};

TEST_F(PartyPanelTest, CardsFollowTheMenuAndTheRoom) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  // The menu: only the own card, from the stored profile.
  EXPECT_TRUE(Shown(guest, Card(0)));
  EXPECT_EQ(NodeText(*guest.app, Card(0) + "/Name"), "Guest");
  EXPECT_FALSE(Shown(guest, Card(1)));
  EXPECT_FALSE(Shown(guest, "Canvas/UIMenuHolder/TopSection/Party/Slot1/Hole"));
  EXPECT_FALSE(Shown(guest, lobbytest::kInviteButton));

  // Host(host) runs first, as the argument, and its code is what the guest joins with; from here
  // both peers share one room.
  Join(guest, Host(host));
  const struct {
    SessionPeer* viewer;
    const char* own;
    const char* other;
    bool ownCrown;
  } views[] = {{&host, "Host", "Guest", true}, {&guest, "Guest", "Host", false}};
  // Card 0 belongs to the viewer, not to the host, so the crown is on card 0 for the host and on
  // card 1 for the guest.
  for (const auto& v : views) {
    EXPECT_EQ(NodeText(*v.viewer->app, Card(0) + "/Name"), v.own);
    EXPECT_EQ(NodeText(*v.viewer->app, Card(1) + "/Name"), v.other);
    EXPECT_EQ(Shown(*v.viewer, Card(0) + "/HostCrown"), v.ownCrown);
    EXPECT_EQ(Shown(*v.viewer, Card(1) + "/HostCrown"), !v.ownCrown);
    EXPECT_FALSE(Shown(*v.viewer, Card(2)));
    EXPECT_TRUE(Shown(*v.viewer, "Canvas/UIMenuHolder/TopSection/Party/Slot2/Hole"));
    EXPECT_TRUE(Shown(*v.viewer, lobbytest::kInviteButton));
  }
  // The guest readies up: its ready mark shows everywhere (the host never shows one).
  guest.In([&] { Me(guest)->Rpc_SetReadyState(true); });
  // The ready state is set on the guest's peer, so the host's card can only show it after some
  // simulated time.
  Seconds(0.5);
  EXPECT_TRUE(Shown(host, Card(1) + "/Ready"));
  EXPECT_TRUE(Shown(guest, Card(0) + "/Ready"));
  EXPECT_FALSE(Shown(guest, Card(1) + "/Ready"));

  // A record whose nickname is not there yet has no card.
  host.In([&] {
    // This is the host's own record of the guest. The nickname is overwritten directly, so the
    // test raises the player update itself to get the cards redrawn.
    PlayerObject* record = PlayerRegistry::GetPlayer(guest.Runner()->LocalPlayer());
    record->Nickname = net::NetworkString<kNicknameMaxLength>("");
    EventManager::I()->InvokePlayerUpdated();
  });
  Seconds(0.2);
  EXPECT_FALSE(Shown(host, Card(1)));

  // The guest leaves: the host's strip shrinks back.
  guest.In([&] { guest.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  // The two waits watch different peers: the host sees its player count drop, while the guest has
  // to get back to its menu. Both must be done before either strip is read.
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 1; }));
  ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Menu; }));
  Seconds(0.3);
  EXPECT_FALSE(Shown(host, Card(1)));
  EXPECT_FALSE(Shown(guest, Card(1)));
  EXPECT_FALSE(Shown(guest, "Canvas/UIMenuHolder/TopSection/Party/Slot1/Hole"));
}

TEST_F(PartyPanelTest, AFreshHostGetsTheInvitePopupWithTheCodeToCopyAndShare) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  const std::string code = Host(host);
  // Nothing has been pressed yet, so hosting alone must have opened the popup.
  ASSERT_TRUE(Shown(host, lobbytest::kInvite));
  EXPECT_EQ(NodeText(*host.app, std::string(lobbytest::kFrame) + "/CodeButton/Code"), code);

  // The count so far is the baseline, because earlier steps may already have played this haptic;
  // only the increase of one matters.
  const size_t success = Haptic(host, "Success");
  ASSERT_TRUE(Press(*host.app, std::string(lobbytest::kFrame) + "/CodeButton"));
  EXPECT_EQ(host.app->GetPlatform().Clipboard().GetText(), code);
  EXPECT_EQ(NodeText(*host.app, std::string(lobbytest::kFrame) + "/CodeButton/CopyText"),
            "Copied!");
  EXPECT_EQ(Haptic(host, "Success"), success + 1);
  ASSERT_TRUE(Press(*host.app, std::string(lobbytest::kFrame) + "/ShareButton"));
  // The shared text carries the code in lower case, while the clipboard keeps it as displayed:
  // "ABC" would be copied as "ABC" and shared as "abc". The cast to unsigned char is needed
  // because tolower is undefined for negative values.
  std::string lower = code;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_FALSE(host.app->GetPlatform().ShareSheet().SharedTexts().empty());
  EXPECT_EQ(host.app->GetPlatform().ShareSheet().SharedTexts().back(),
            "Hey!\nJoin my Tandrel room!\nRoom code: " + lower);
  EXPECT_TRUE(host.Logged("Share Sheet was closed. Result code: Unknown"));

  // Two closes during the animation run it once.
  const size_t light = Haptic(host, "LightImpact");
  // Both calls sit in one block with no frame between them, so the second arrives while the first
  // close is still animating. A single extra haptic shows that it was ignored.
  host.In([&] {
    Party(host).OnClickedInviteCloseButton();
    Party(host).OnClickedInviteCloseButton();
  });
  EXPECT_EQ(Haptic(host, "LightImpact"), light + 1);
  // By now the close animation is over; it also has to put the copy hint back in place of
  // "Copied!", or the next opening would show a stale label.
  Seconds(0.4);
  EXPECT_FALSE(Shown(host, lobbytest::kInvite));
  EXPECT_EQ(NodeText(*host.app, std::string(lobbytest::kFrame) + "/CodeButton/CopyText"),
            PartyUIController::kCopyHint);
  ASSERT_TRUE(Press(*host.app, lobbytest::kInviteButton));
  EXPECT_TRUE(Shown(host, lobbytest::kInvite));

  // A joining client gets no popup, and its private switch takes no taps.
  Join(guest, code);
  EXPECT_FALSE(Shown(guest, lobbytest::kInvite));
  EXPECT_FALSE(guest.In([&] { return Party(guest).privateRoomToggle->interactable; }));
}

TEST_F(PartyPanelTest, BackInTheLobbyFromAGameTheInvitePopupStaysClosed) {
  SessionPeer& host = AddLobbyPeer("Host");
  Host(host);
  // The popup that hosting opened is closed first, so if one is visible at the end, the return
  // from the game must have opened it.
  host.In([&] { Party(host).OnClickedInviteCloseButton(); });
  Seconds(0.5);
  host.In([] {
    // The game is selected before the start is requested, and the wait below confirms that the
    // host really reached the Game phase before it is sent back.
    EventManager::I()->InvokeGameSelected(lobbytest::kBand);
    LobbyInfo::I()->HostStartedGame();
  });
  ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::Game; }));
  host.In([] { GameLoader::Instance()->RPC_ReturnAllToLobby(); });
  Seconds(1);
  EXPECT_EQ(host.Phase(), GamePhase::Lobby);
  EXPECT_FALSE(Shown(host, lobbytest::kInvite));
}

TEST_F(PartyPanelTest, ThePrivateSwitchMovesTheRoomOrSpringsBackWithANotice) {
  SessionPeer& host = AddLobbyPeer("Host");
  const std::string code = Host(host);
  SessionPeer& first = AddLobbyPeer("One");
  Join(first, code);
  const std::string toggle = std::string(lobbytest::kFrame) + "/PrivateRow/Toggle";
  auto isOn = [this](SessionPeer& p) {
    return p.In([&] { return Party(p).privateRoomToggle->IsOn(); });
  };
  // A newly hosted room starts private, so the first press opens it to matchmaking and the second
  // makes it private again.
  ASSERT_TRUE(isOn(host));
  ASSERT_TRUE(Press(*host.app, toggle));
  Seconds(0.5);
  EXPECT_FALSE(isOn(host));
  EXPECT_EQ(host.In([] { return MatchMaker::I()->CurrentLobbyType(); }),
            RoomLobbyType::Matchmaking);
  EXPECT_FALSE(isOn(first));  // the client's switch follows
  ASSERT_TRUE(Press(*host.app, toggle));
  Seconds(0.5);
  EXPECT_TRUE(isOn(host));
  EXPECT_TRUE(isOn(first));

  // With five invited players the room may not open to matchmaking.
  for (const char* name : {"Two", "Three", "Four", "Five"}) Join(AddLobbyPeer(name), code);
  // Host, One and the four joined in the loop make six players, five of them guests.
  ASSERT_EQ(host.RoomPlayers(), 6);
  // The press asks for a public room and is refused, so after the wait the switch is on again and
  // the lobby type is still Private.
  ASSERT_TRUE(Press(*host.app, toggle));
  Seconds(0.5);
  EXPECT_TRUE(isOn(host));
  EXPECT_EQ(host.In([] { return MatchMaker::I()->CurrentLobbyType(); }), RoomLobbyType::Private);
  ASSERT_FALSE(NoticesOf(host).lines.empty());
  // A recorded notice is the colour's number, a space and the text, so this one comparison checks
  // both colour and wording.
  EXPECT_EQ(NoticesOf(host).lines.back(),
            std::to_string(static_cast<int>(NotificationBgColor::Red)) + " " +
                PartyUIController::kRefusedPublic);
}

}  // namespace
}  // namespace game

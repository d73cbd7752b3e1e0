// The player-card inspectors on host and client peers: the other player's inspector with the
// host's kick, the own inspector's nickname rules and avatar choices (the ones other players in
// the lobby wear are locked), leaving the room, and the default nickname of a first start.

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/app/user_data.h"
#include "engine/ui/input_field.h"
#include "engine/ui/inspect.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "tests/ui/lobby_screens.h"
#include "tests/ui/ui_fixture.h"
#include "ui/lobby/avatar_select_ui.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/other_player_card_inspector_ui.h"
#include "ui/lobby/self_player_card_inspector_ui.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using engine::ui::Press;
using lobbytest::Card;
using lobbytest::LobbyFixture;
using sessiontest::SessionPeer;

// Both paths are parents for nodes inside a card. The bare kSelf and kOther paths name the
// inspectors themselves, so the tests use those to tell open from closed.
const std::string kSelfCard = std::string(lobbytest::kSelf) + "/Card";
const std::string kOtherCard = std::string(lobbytest::kOther) + "/Card";

// Every peer has its own app, stored user data and view of the room, so each helper takes the peer
// it should ask.
class InspectorTest : public LobbyFixture {
 protected:
  static SelfPlayerCardInspectorUI& Self(SessionPeer& p) {
    // The result is dereferenced unchecked, so the peer's lobby screens must exist. The lookup
    // also has to work on a closed inspector: the nickname test reads the field after pressing the
    // close button.
    return *p.app->FindObjectOfType<SelfPlayerCardInspectorUI>();
  }
  static std::string Stored(SessionPeer& p) {
    // UserData takes no peer argument. Going through In is what makes this the nickname of `p` and
    // not of another peer.
    return p.In([] { return UserData::Nickname(); });
  }
  // Who is locked among the own inspector's avatar choices, as "01000000".
  static std::string Locks(SessionPeer& p) {
    std::string out;
    // One digit per choice in list order, so among eight choices a lock on avatar 3 alone reads
    // "00010000".
    for (AvatarSelectUI* c : Self(p).avatarSelectUIs) out += c->isLocked ? '1' : '0';
    return out;
  }
  // Reads the viewer's copy of the player's avatar, so a match shows that the value has travelled
  // over the network. Both must be in the same room, because the registry result is not checked
  // for null.
  static int AvatarOf(SessionPeer& viewer, SessionPeer& player) {
    return viewer.In([&] {
      return PlayerRegistry::GetPlayer(player.Runner()->LocalPlayer())->AvatarIndex.Get();
    });
  }
};

TEST_F(InspectorTest, OnlyTheHostGetsAKickButtonAndItRemovesThePlayer) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  Join(guest, Host(host, true));
  // Each row opens the other player's card from one side: the guest sees "Host" without a kick
  // button, the host sees "Guest" with one.
  const struct {
    SessionPeer* viewer;
    const char* name;
    bool kick;
  } cases[] = {{&guest, "Host", false}, {&host, "Guest", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On either peer card 0 is the player's own and card 1 is the other player's.
    ASSERT_TRUE(Press(*c.viewer->app, Card(1)));
    EXPECT_TRUE(NodeActive(*c.viewer->app, lobbytest::kOther));
    EXPECT_EQ(NodeText(*c.viewer->app, kOtherCard + "/Name"), c.name);
    EXPECT_EQ(NodeActive(*c.viewer->app, kOtherCard + "/KickButton"), c.kick);
  }
  // A client's kick does nothing even when called.
  guest.In(
      [&] { guest.app->FindObjectOfType<OtherPlayerCardInspectorUI>()->OnClickedKickButton(); });
  // A kick would need some steps to reach the room, so the count is checked only after half a
  // second has passed.
  Seconds(0.5);
  EXPECT_EQ(host.RoomPlayers(), 2);

  // The host's inspector is still open from the second row of the loop, so its button can be
  // pressed without opening the card again.
  ASSERT_TRUE(Press(*host.app, kOtherCard + "/KickButton"));
  EXPECT_FALSE(NodeActive(*host.app, lobbytest::kOther));
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 1; }));
  // The kicked guest is told so.
  ASSERT_TRUE(StepUntil([&] { return NodeActive(*guest.app, "Canvas/DisconnectPanel"); }));
}

TEST_F(InspectorTest, TheInspectorClosesWhenItsPlayerLeaves) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  SessionPeer& other = AddLobbyPeer("Other");
  // The code is kept because two peers use it. The guest joins first, which puts it on the host's
  // card 1; the name check below confirms that.
  const std::string code = Host(host, true);
  Join(guest, code);
  Join(other, code);
  ASSERT_TRUE(Press(*host.app, Card(1)));
  ASSERT_EQ(NodeText(*host.app, kOtherCard + "/Name"), "Guest");
  // Someone else leaving leaves it open.
  other.In([&] { other.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 2; }));
  // The player count can drop before the inspector reacts, so a wrong close gets half a second to
  // show itself.
  Seconds(0.5);
  EXPECT_TRUE(NodeActive(*host.app, lobbytest::kOther));

  guest.In([&] { guest.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 1; }));
  Seconds(0.5);
  EXPECT_FALSE(NodeActive(*host.app, lobbytest::kOther));
  auto& inspector = *host.app->FindObjectOfType<OtherPlayerCardInspectorUI>();
  // Closing also drops the reference to the departed player. The late kick below therefore runs
  // with a null player and has to cope with it.
  EXPECT_EQ(inspector.inspectedPlayer, nullptr);
  // A kick now (the button was pressed as the player left) touches nothing.
  host.In([&] { inspector.OnClickedKickButton(); });
  Seconds(0.5);
  EXPECT_EQ(host.RoomPlayers(), 1);
}

TEST_F(InspectorTest, NicknamesFollowTheProfileRulesAndReachTheRoom) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  Join(guest, Host(host, true));
  // "Ninechars" is one character over the limit of 8, while "Ann 2" shows that a space inside the
  // name is fine. "<b>Hi" has a legal length, so its error is about the first bad character.
  const struct {
    const char* typed;
    const char* error;  // shown while typing; "" when valid
  } cases[] = {
      {"A", "Nickname must be at least 2 characters."},
      {"Ninechars", "Nickname must be at most 8 characters."},
      {" Ann", "Nickname cannot start or end with spaces."},
      {"An_n", "Invalid character '_'."},
      {"<b>Hi", "Invalid character '<'."},
      {"Ann 2", ""},
  };
  const std::string field = kSelfCard + "/NameField";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Read anew on each pass, since this is the name that a rejected entry must fall back to.
    const std::string before = Stored(guest);
    ASSERT_TRUE(Press(*guest.app, Card(0)));
    ASSERT_TRUE(NodeActive(*guest.app, lobbytest::kSelf));
    EXPECT_EQ(Self(guest).playerNameInputField->GetText(), before);
    // Emptied first so that the typed text stands alone and does not join the stored name already
    // in the field.
    guest.In([&] { Self(guest).playerNameInputField->SetText(""); });
    ASSERT_TRUE(engine::ui::Type(*guest.app, field, c.typed));
    EXPECT_EQ(Self(guest).errorText->IsEnabled(), *c.error != '\0');
    EXPECT_EQ(NodeText(*guest.app, kSelfCard + "/Error"), c.error);
    ASSERT_TRUE(Press(*guest.app, kSelfCard + "/CloseButton"));
    EXPECT_FALSE(NodeActive(*guest.app, lobbytest::kSelf));
    Seconds(0.5);
    // Closing with an invalid text discards it. The old name must then be found in the store, in
    // the field and on the host's card, while a valid text must replace it in all three.
    const std::string expected = *c.error ? before : c.typed;
    EXPECT_EQ(Stored(guest), expected);
    EXPECT_EQ(Self(guest).playerNameInputField->GetText(), expected);
    EXPECT_EQ(NodeText(*host.app, Card(1) + "/Name"), expected);
  }
}

TEST_F(InspectorTest, AvatarsWornByOthersInTheLobbyAreLocked) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  // Set before joining, so that the guest enters the room already wearing avatar 3.
  guest.In([] { UserData::PlayerAvatarIndex(3); });
  // In the menu nothing is locked.
  ASSERT_TRUE(Press(*host.app, Card(0)));
  EXPECT_EQ(Locks(host), "00000000");
  ASSERT_TRUE(Press(*host.app, kSelfCard + "/CloseButton"));

  Join(guest, Host(host, true));
  // Asserted first because the lock string below means something only once the host has received
  // the guest's avatar.
  ASSERT_EQ(AvatarOf(host, guest), 3);
  ASSERT_TRUE(Press(*host.app, Card(0)));
  EXPECT_EQ(Locks(host), "00010000");
  const std::string choices = kSelfCard + "/Avatars/Content/Avatar";
  EXPECT_TRUE(NodeActive(*host.app, choices + "3/Locked"));
  // The host's own avatar is read rather than assumed, since this test never sets it. It is marked
  // as selected and is not among the locked ones.
  const int mine = AvatarOf(host, host);
  EXPECT_TRUE(NodeActive(*host.app, choices + std::to_string(mine) + "/Selected"));

  // A locked choice takes no tap; a free one is stored and sent to the room.
  ASSERT_TRUE(Press(*host.app, choices + "3"));
  // Press succeeds on the locked choice as well, so only the unchanged stored index shows that the
  // tap was refused.
  EXPECT_EQ(host.In([] { return UserData::PlayerAvatarIndex(); }), mine);
  ASSERT_TRUE(Press(*host.app, choices + "5"));
  EXPECT_EQ(host.In([] { return UserData::PlayerAvatarIndex(); }), 5);
  Seconds(0.5);
  EXPECT_EQ(AvatarOf(guest, host), 5);
  // The guest's inspector now locks the host's new avatar.
  ASSERT_TRUE(Press(*guest.app, Card(0)));
  // Only index 5 is locked here: the guest's own avatar 3 stays free in its own inspector.
  EXPECT_EQ(Locks(guest), "00000100");

  // Any phase change closes the inspectors.
  guest.In([] { GameManager::I()->ChangeGameState(GamePhase::Game); });
  EXPECT_FALSE(NodeActive(*guest.app, lobbytest::kSelf));
}

TEST_F(InspectorTest, LeavingFromTheOwnInspectorAsksFirst) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  // Without a room there is nothing to leave.
  ASSERT_TRUE(Press(*guest.app, Card(0)));
  EXPECT_FALSE(NodeActive(*guest.app, kSelfCard + "/LeaveRoomButton"));
  ASSERT_TRUE(Press(*guest.app, kSelfCard + "/CloseButton"));

  Join(guest, Host(host, true));
  ASSERT_TRUE(Press(*guest.app, Card(0)));
  // This press only raises the question; the guest stays in the room until the dialog's yes button
  // is pressed.
  ASSERT_TRUE(Press(*guest.app, kSelfCard + "/LeaveRoomButton"));
  EXPECT_EQ(NodeText(*guest.app, "Canvas/ConfirmDialog/Card/Message"),
            "You are about to leave the lobby!");
  ASSERT_TRUE(Press(*guest.app, "Canvas/ConfirmDialog/Card/YesButton"));
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 1; }));
  // Both ends are awaited separately, because the host losing the player and the guest returning
  // to the menu need not happen in the same step.
  ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Menu; }));
}

// Uses the plain UI fixture because lobby peers are created with a name, and this test needs a
// store without one.
class FirstStartTest : public UiFixture {};

TEST_F(FirstStartTest, TheInspectorStoresADefaultNicknameWhenThereIsNone) {
  // Makes this app the current one for the static UserData calls, and must stay alive to the end
  // of the test.
  engine::App::Scope scope(app);
  ASSERT_FALSE(UserData::HasNickname());
  // Creating the inspectors is enough to store the name: no frame is stepped before it is read
  // back.
  CreatePlayerCardInspectors(canvas->GetObject());
  const std::string name = UserData::Nickname();
  // The pattern admits 10 to 99 and the next check removes 99, which leaves 10 to 98. With two
  // digits the name has exactly 8 characters, the longest the nickname rules accept.
  EXPECT_TRUE(std::regex_match(name, std::regex("Player[1-9][0-9]"))) << name;
  EXPECT_NE(name, "Player99");
  std::string error;
  EXPECT_TRUE(UserData::IsValidNickname(name, error)) << error;
}

}  // namespace
}  // namespace game

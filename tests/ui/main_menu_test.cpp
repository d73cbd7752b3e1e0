// The main menu: the room-code filter, the join popup, the bottom bar's switch and panel, the
// card action holders, and the rejoin offer with the real session manager on a loopback cloud.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/game_data.h"
#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/session/match_maker.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/inspect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "tests/session/session_fixture.h"
#include "tests/ui/menu_screens.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu/game_card.h"
#include "ui/menu/main_menu_factory.h"
#include "ui/menu/menu_ui_bot_buttons.h"
#include "ui/menu/menu_ui_controller.h"
#include "ui/menu/network_connecting_ui.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::Press;
using menutest::MenuPaths;

// Puts the menu on the fixture's canvas with real managers, presses its nodes by path and reads
// back what is visible. A press that starts a session ends in the match maker, whose try events
// append a word to tries, so a test can see which attempt was made without a room. Phase changes
// and card focus are raised directly on their managers. MenuSessionTest, further down, repeats the
// host and single-player presses on a session peer, where the attempt runs to its end and the
// rejoin offer can appear.
class MainMenuTest : public UiFixture {
 protected:
  // The managers are created in the initialiser list and so exist before the body builds the menu.
  // The portrait size is also set first, and the closing Step gives the new components a first
  // frame.
  MainMenuTest()
      : gm(app.CreateObject("GameManager").AddComponent<GameManager>()),
        events(app.CreateObject("EventManager").AddComponent<EventManager>()),
        mm(app.CreateObject("MatchMaker").AddComponent<MatchMaker>()) {
    app.GetScreen().width = 1080;
    app.GetScreen().height = 1920;
    menu = &CreateMainMenu(canvas->GetObject());
    bar = menu->menuUIBotButtons;
    CreateConnectingOverlay(canvas->GetObject());
    mm.onTryHostSession.Add([this] { tries.push_back("host"); });
    mm.onTryJoinSession.Add([this] { tries.push_back("join"); });
    mm.onTryMatchmaking.Add([this] { tries.push_back("matchmaking"); });
    Step();
  }
  engine::ui::InputField& Field() { return *menu->JoinGameCodeInputField; }
  bool JoinOn() { return menu->joinButton->Interactable(); }
  // Counts the calls recorded since the app began, so tests take a reading before a press and
  // compare with it afterwards.
  size_t Haptics(const char* preset) {
    return app.GetPlatform().Haptics().CallCount(std::string("Play ") + preset);
  }
  // Works from any state of the bar. An open panel just gets the waiting time; with the
  // matchmaking side showing, the switch must be pressed first, because the panel sits in the
  // friends block, which is inactive then.
  void OpenFriendsPanel() {
    if (!bar->isOpen) {
      if (bar->isMatchmakingUi) {
        ASSERT_TRUE(Press(app, p.Switch()));
      }
      ASSERT_TRUE(Press(app, p.Panel()));
    }
    // Lets the opening animation end, so that the buttons inside can be pressed.
    StepSeconds(0.7);
  }
  void OpenJoinPopup() {
    OpenFriendsPanel();
    ASSERT_TRUE(Press(app, p.OpenJoin()));
    Step();  // the field takes the focus a frame later
    ASSERT_TRUE(Field().IsFocused());
  }
  // Joins the app's log lines into one text, used as the message of a failed press.
  std::string Log() {
    std::string all;
    for (auto& l : app.GetLog().Lines()) all += l.text + "\n";
    return all;
  }
  // The path must name an existing node with a rect, as both results are dereferenced unchecked.
  glm::vec2 Size(const std::string& path) {
    return engine::ui::RectOf(*engine::ui::FindNode(app, path))->sizeDelta;
  }
  glm::vec2 Position(const std::string& path) {
    return engine::ui::RectOf(*engine::ui::FindNode(app, path))->AnchoredPosition();
  }

  GameManager& gm;
  EventManager& events;
  MatchMaker& mm;
  MenuUIController* menu = nullptr;
  MenuUIBotButtons* bar = nullptr;
  MenuPaths p;
  // Session attempts in the order they were made; an empty list means that no press reached the
  // match maker.
  std::vector<std::string> tries;
};

TEST_F(MainMenuTest, CodeFieldKeepsFiveRoomCodeCharactersAndEnablesJoinAtFive) {
  const struct {
    std::vector<std::string> typed;  // one entry per keystroke or paste
    const char* field;
    bool join;
  } cases[] = {
      {{"a", "b", "0", "i", "o", "1", "2"}, "AB12", false},
      {{"a", "b", "0", "i", "o", "1", "2", "3"}, "AB123", true},
      {{"a", "b", "0", "i", "o", "1", "2", "3", "4"}, "AB123", true},
      {{"xy-z9k7q"}, "XYZ9K", true},
      {{"<b>", "\xC3\xA9", "\xC4\xB1", "mn"}, "BMN", false},
  };
  for (const auto& c : cases) {
    OpenJoinPopup();
    // Each row reopens the popup, so from the second row on this also shows that the previous code
    // was cleared.
    EXPECT_EQ(Field().GetText(), "");
    EXPECT_FALSE(JoinOn());
    for (const std::string& t : c.typed) ASSERT_TRUE(engine::ui::Type(app, p.Field(), t)) << t;
    EXPECT_EQ(Field().GetText(), c.field) << c.typed.size();
    // The field's value and the label that draws it are separate; both must hold the filtered
    // text.
    EXPECT_EQ(engine::ui::NodeText(app, p.Field() + "/Text"), c.field);
    EXPECT_FALSE(Field().textComponent->richText);
    EXPECT_EQ(JoinOn(), c.join) << c.field;
    ASSERT_TRUE(Press(app, p.ClosePopup()));
    EXPECT_FALSE(NodeActive(app, p.Popup()));
  }
}

TEST_F(MainMenuTest, AnInvalidCodeDoesNothingAndAValidOneJoins) {
  OpenJoinPopup();
  // Five characters, but Z names no region.
  ASSERT_TRUE(engine::ui::Type(app, p.Field(), "abcdz"));
  // The button looks at the length alone. Whether the code names a region is decided when it is
  // pressed, which is why it can be enabled here and still do nothing.
  ASSERT_TRUE(JoinOn());
  ASSERT_TRUE(Press(app, p.Join()));
  Step();
  EXPECT_TRUE(tries.empty());
  // A refused code leaves the popup open over the menu and brings up no overlay, so the player can
  // correct it.
  EXPECT_TRUE(NodeActive(app, p.Popup()));
  EXPECT_TRUE(NodeActive(app, p.HostJoin()));
  EXPECT_FALSE(NodeActive(app, menutest::kOverlay));

  // Closing and reopening empties the field; the five characters in it would otherwise leave no
  // room for the new code.
  ASSERT_TRUE(Press(app, p.ClosePopup()));
  OpenJoinPopup();
  ASSERT_TRUE(engine::ui::Type(app, p.Field(), "abcd5"));
  ASSERT_TRUE(Press(app, p.Join()));
  EXPECT_EQ(tries, std::vector<std::string>{"join"});
  EXPECT_FALSE(NodeActive(app, p.Popup()));
  EXPECT_FALSE(NodeActive(app, p.HostJoin()));
  EXPECT_TRUE(NodeActive(app, menutest::kOverlay));
  EXPECT_EQ(engine::ui::NodeText(app, menutest::kOverlayMessage), "Joining room");
  // The code was typed in lower case and is logged in upper case, so it is the filtered value that
  // is used.
  EXPECT_TRUE(app.GetLog().Contains("ABCD5"));
}

// Goes once round the bar: matchmaking side, friends side, panel open, panel closed, matchmaking
// side again. Each stage starts from the one before, so the order of the steps matters.
TEST_F(MainMenuTest, SwitchAndFriendsPanelFollowTheirLayouts) {
  EXPECT_TRUE(NodeActive(app, p.Find()));
  EXPECT_FALSE(NodeActive(app, p.Friends()));
  // The icon on the switch shows the side it leads to: friends while matchmaking is showing, the
  // world while friends is.
  EXPECT_TRUE(NodeActive(app, p.Switch() + "/FriendsIcon"));
  EXPECT_FALSE(NodeActive(app, p.Switch() + "/WorldIcon"));

  ASSERT_TRUE(Press(app, p.Switch()));
  EXPECT_FALSE(bar->isMatchmakingUi);
  EXPECT_FALSE(NodeActive(app, p.Find()));
  EXPECT_TRUE(NodeActive(app, p.Friends()));
  EXPECT_TRUE(NodeActive(app, p.Switch() + "/WorldIcon"));
  EXPECT_FALSE(NodeActive(app, p.Switch() + "/FriendsIcon"));
  EXPECT_EQ(bar->SwitchBg->color, bar->ourGreen);

  // Closed, the close icon takes no touches: a tap there opens the panel.
  const size_t light = Haptics("LightImpact");
  // Uses the icon's place on the screen instead of its path, so that whatever takes touches at
  // that point gets the tap. With the panel closed that is the panel.
  auto closeSpot = engine::ui::NodeScreenRect(app, p.CloseFriends());
  ASSERT_TRUE(closeSpot);
  engine::ui::PressAt(app, closeSpot->Center());
  EXPECT_TRUE(bar->isOpen);
  EXPECT_EQ(Haptics("LightImpact"), light + 1);
  StepSeconds(0.7);
  EXPECT_EQ(Size(p.Panel()), MenuUIBotButtons::OpenPanelSize);
  EXPECT_EQ(Position(p.Panel()), MenuUIBotButtons::OpenPanelPosition);
  // The switch fades out while the panel is open, and the two captions trade places by their
  // alpha.
  EXPECT_FLOAT_EQ(bar->switchCanvasGroup->alpha, 0);
  EXPECT_FLOAT_EQ(bar->joinOrHostARoomText->color.a, 1);
  EXPECT_FLOAT_EQ(bar->playWithFriendsText->color.a, 0);
  // Once open, the panel is no longer a button itself; it is closed with the icon.
  EXPECT_FALSE(bar->playWithFriendsButton->Interactable());
  EXPECT_EQ(bar->playWithFriendsButton->GetObject().GetComponent<engine::ui::Image>()->color,
            bar->friendsOpenColor);
  // The close icon turns with the panel, 0 degrees when open and 180 when closed. The angle is
  // compared with a small tolerance.
  EXPECT_NEAR(engine::ui::RotationZ(*bar->friendsCloseImage->GetRectTransform()), 0, 1e-3);

  ASSERT_TRUE(Press(app, p.CloseFriends()));
  EXPECT_FALSE(bar->isOpen);
  StepSeconds(0.7);
  EXPECT_EQ(Size(p.Panel()), MenuUIBotButtons::ClosedPanelSize);
  EXPECT_EQ(Position(p.Panel()), MenuUIBotButtons::ClosedPanelPosition);
  EXPECT_FLOAT_EQ(bar->switchCanvasGroup->alpha, 1);
  EXPECT_FLOAT_EQ(bar->joinOrHostARoomText->color.a, 0);
  EXPECT_FLOAT_EQ(bar->playWithFriendsText->color.a, 1);
  EXPECT_NEAR(engine::ui::RotationZ(*bar->friendsCloseImage->GetRectTransform()), 180, 1e-3);
  // The panel's buttons are out of reach while it is closed.
  EXPECT_FALSE(Press(app, p.Host()));
  EXPECT_TRUE(tries.empty());

  ASSERT_TRUE(Press(app, p.Switch()));
  EXPECT_TRUE(NodeActive(app, p.Find()));
  EXPECT_FALSE(NodeActive(app, p.Friends()));
  EXPECT_EQ(bar->SwitchBg->color, bar->ourBlue);
  // Time for the matchmaking button's scale animation, which must end at exactly 1.
  StepSeconds(0.6);
  EXPECT_EQ(bar->matchmakingButton->GetTransform().localScale, glm::vec3(1));
}

TEST_F(MainMenuTest, ButtonsHideTheMenuAndThePhaseShowsIt) {
  OpenFriendsPanel();
  ASSERT_TRUE(Press(app, p.Host()));
  EXPECT_EQ(tries, std::vector<std::string>{"host"});
  EXPECT_FALSE(NodeActive(app, p.HostJoin()));
  StepSeconds(1);  // the host attempt fails here: no runner template
  // Hiding the menu for an attempt does not close the friends panel; that happens when the phase
  // enters Lobby, the first row below.
  EXPECT_TRUE(bar->isOpen);

  // The rows run in sequence on one menu. Lobby comes first because it closes the panel, and Menu
  // comes twice to show the menu returning both from the lobby and from the end of a game.
  const struct {
    GamePhase phase;
    bool shown;
  } phases[] = {{GamePhase::Lobby, false},
                {GamePhase::Menu, true},
                {GamePhase::Game, false},
                {GamePhase::End, false},
                {GamePhase::Menu, true}};
  for (const auto& c : phases) {
    gm.ChangeGameState(c.phase);
    // Read without a step in between, so the menu has to react inside the phase change itself.
    EXPECT_EQ(NodeActive(app, p.HostJoin()), c.shown) << GamePhaseName(c.phase);
    EXPECT_FALSE(NodeActive(app, p.Popup())) << GamePhaseName(c.phase);
    // Entering Lobby closed the friends panel.
    EXPECT_FALSE(bar->isOpen);
  }

  // Find match keeps the menu; single player hides it, with a medium haptic.
  StepSeconds(0.6);
  ASSERT_TRUE(Press(app, p.Switch())) << Log();
  ASSERT_TRUE(Press(app, p.Find()));
  EXPECT_EQ(tries.back(), "matchmaking");
  EXPECT_TRUE(NodeActive(app, p.HostJoin()));
  // Lets the matchmaking attempt run its course before the next button starts another one.
  StepSeconds(1);
  const size_t medium = Haptics("MediumImpact");
  ASSERT_TRUE(Press(app, p.Single()));
  EXPECT_EQ(Haptics("MediumImpact"), medium + 1);
  EXPECT_FALSE(NodeActive(app, p.HostJoin()));
}

TEST_F(MainMenuTest, FocusedCardShowsTheActionsOfItsTypeInMenuOnly) {
  // The card keeps plain pointers to these two, so they must live as long as the test uses it.
  GameData rateUs, game;
  rateUs.cardType = ScrollCardType::RateUs;
  game.cardType = ScrollCardType::Game;
  auto& card = app.CreateObject("Card").AddComponent<GameCard>();
  Step();

  card.gameData = &rateUs;
  events.InvokeGameCardFocused(&card);
  EXPECT_TRUE(NodeActive(app, p.RateUs()));
  EXPECT_FALSE(NodeActive(app, p.GameActions()));

  // Ignored outside the menu.
  gm.ChangeGameState(GamePhase::Lobby);
  card.gameData = &game;
  events.InvokeGameCardFocused(&card);
  // The focus on the game card was ignored, so the rate-us holder, index 1, is still the active
  // one. It is asked directly because the menu around it is hidden in Lobby.
  EXPECT_TRUE(bar->cardActionButtonsHolders[1]->ActiveSelf());

  gm.ChangeGameState(GamePhase::Menu);
  // The card is focused again because the earlier event was dropped, not stored for the next menu
  // entry.
  events.InvokeGameCardFocused(&card);
  EXPECT_FALSE(NodeActive(app, p.RateUs()));
  EXPECT_TRUE(NodeActive(app, p.GameActions()));
  // Losing the focus without a new card leaves the last actions in place.
  events.InvokeGameCardFocused(nullptr);
  EXPECT_TRUE(NodeActive(app, p.GameActions()));
}

// The whole menu scene on a session peer.
class MenuSessionTest : public sessiontest::SessionFixture {
 protected:
  sessiontest::SessionPeer& AddMenuPeer(const std::string& name) {
    sessiontest::SessionPeer& peer = AddPeer(name);
    paths = menutest::BuildMenuScreens(*peer.app);
    Frame();
    return peer;
  }
  bool Shown(sessiontest::SessionPeer& peer, const std::string& path) {
    return NodeActive(*peer.app, path);
  }
  void ChangePhase(sessiontest::SessionPeer& peer, GamePhase phase) {
    peer.In([&] { peer.app->Singleton<GameManager>()->ChangeGameState(phase); });
    Frame();
  }
  // Leaves the room with the back button and waits for the menu.
  void LeaveWithBackButton(sessiontest::SessionPeer& peer) {
    ASSERT_TRUE(Press(*peer.app, menutest::kBack));
    ASSERT_TRUE(Press(*peer.app, menutest::kBackYes));
    ASSERT_TRUE(StepUntil([&] { return peer.Phase() == GamePhase::Menu; })) << peer.Log();
    Frames(2);
  }
  // Filled by AddMenuPeer. Before that it holds the default root, which does not fit the menu
  // panel of this scene.
  MenuPaths paths;
};

TEST_F(MenuSessionTest, AHostedRoomIsOfferedForRejoinUntilDismissed) {
  sessiontest::SessionPeer& host = AddMenuPeer("host");
  EXPECT_TRUE(Shown(host, paths.JoinOrHost()));
  EXPECT_FALSE(Shown(host, paths.RejoinBlock()));

  ASSERT_TRUE(Press(*host.app, paths.Switch()));
  ASSERT_TRUE(Press(*host.app, paths.Panel()));
  // The host button is inside the panel and can be pressed once the panel has opened.
  Seconds(0.6);
  ASSERT_TRUE(Press(*host.app, paths.Host()));
  EXPECT_EQ(engine::ui::NodeText(*host.app, menutest::kOverlayMessage), "Creating a room");
  ASSERT_TRUE(Settle(host)) << host.Log();
  ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::Lobby; }));
  // Kept to show later that the rejoin brings back this same code and not a new room.
  const std::string code = host.RoomCode();
  ASSERT_FALSE(code.empty());
  Seconds(0.5);
  EXPECT_FALSE(Shown(host, menutest::kOverlay));
  EXPECT_FALSE(Shown(host, paths.HostJoin()));

  LeaveWithBackButton(host);
  EXPECT_EQ(host.Runner(), nullptr);
  // Leaving by choice is not treated as a lost connection, so the disconnect panel stays hidden.
  EXPECT_FALSE(Shown(host, menutest::kDisconnectPanel));
  EXPECT_TRUE(Shown(host, paths.HostJoin()));
  EXPECT_TRUE(Shown(host, paths.RejoinBlock()));
  EXPECT_FALSE(Shown(host, paths.JoinOrHost()));

  // The room is gone, so the rejoin hosts it again under its code.
  ASSERT_TRUE(Press(*host.app, paths.Rejoin()));
  // The rejoin goes out as a join attempt, although nobody is left in the room and it ends with
  // this peer hosting again.
  EXPECT_EQ(host.Count("try join"), 1u);
  EXPECT_FALSE(Shown(host, paths.RejoinBlock()));
  EXPECT_EQ(engine::ui::NodeText(*host.app, menutest::kOverlayMessage), "Joining room");
  ASSERT_TRUE(Settle(host)) << host.Log();
  ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::Lobby; }));
  EXPECT_EQ(host.RoomCode(), code);

  LeaveWithBackButton(host);
  EXPECT_TRUE(Shown(host, paths.RejoinBlock()));
  ASSERT_TRUE(Press(*host.app, paths.CloseRejoin()));
  EXPECT_TRUE(Shown(host, paths.JoinOrHost()));
  EXPECT_FALSE(Shown(host, paths.RejoinBlock()));
  // Goes out of the menu and back in, because a menu entry is where the offer would come up again;
  // the dismissal has to outlast it.
  ChangePhase(host, GamePhase::Lobby);
  ChangePhase(host, GamePhase::Menu);
  EXPECT_TRUE(Shown(host, paths.JoinOrHost()));
  EXPECT_FALSE(Shown(host, paths.RejoinBlock()));
}

// The offer appears one menu entry late. The first return from the game still shows the normal
// buttons, and the second one, after another game, shows the rejoin block.
TEST_F(MenuSessionTest, SinglePlayerOffersRejoinFromTheFollowingMenuEntry) {
  sessiontest::SessionPeer& solo = AddMenuPeer("solo");
  ASSERT_TRUE(Press(*solo.app, paths.Single()));
  EXPECT_FALSE(Shown(solo, paths.HostJoin()));
  ASSERT_TRUE(Settle(solo)) << solo.Log();
  // Single player presses start by itself once its session is up, while the phase is still Menu;
  // the test then moves the phases by hand.
  EXPECT_TRUE(solo.screens.Has("start pressed in Menu"));
  EXPECT_EQ(solo.Phase(), GamePhase::Menu);

  // The menu panel is hidden during the game; the menu catches up when it comes back.
  ChangePhase(solo, GamePhase::Game);
  ChangePhase(solo, GamePhase::End);
  ChangePhase(solo, GamePhase::Menu);
  EXPECT_TRUE(Shown(solo, paths.HostJoin()));
  EXPECT_TRUE(Shown(solo, paths.JoinOrHost()));
  EXPECT_FALSE(Shown(solo, paths.RejoinBlock()));

  ChangePhase(solo, GamePhase::Game);
  ChangePhase(solo, GamePhase::Menu);
  EXPECT_TRUE(Shown(solo, paths.RejoinBlock()));
  EXPECT_FALSE(Shown(solo, paths.JoinOrHost()));
}

}  // namespace
}  // namespace game

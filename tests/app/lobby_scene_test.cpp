// The room on screen, as partygame builds it, on two peers of a loopback cloud and through the
// toolkit's pointer path only: host from the menu, the lobby with the room name, the party
// cards and the invite popup (copy, share); a second peer joins by typing the code; both see
// two cards; the client slides its ready switch; the host picks a game on the carousel and
// presses start; both play; back in the lobby the cards are still right. Play solo presses the
// same start button without showing the lobby.

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "core/app/game_catalogue.h"
#include "core/room/lobby_info.h"
#include "engine/platform.h"
#include "engine/platform_os.h"
#include "engine/ui/inspect.h"
#include "tests/room/test_game.h"
#include "tests/support/main_scene_fixture.h"
#include "tests/ui/menu_screens.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using engine::ui::Press;

constexpr const char* kFrame = "Canvas/InvitePopup/Frame";
constexpr const char* kRoomName = "Canvas/Lobby/RoomName";
constexpr const char* kKnob = "Canvas/Lobby/LobbyUI/GameActions/ReadySwitch/Knob";
constexpr const char* kStart = "Canvas/Lobby/LobbyUI/GameActions/StartButtonHolder/StartButton";
constexpr const char* kDragArea = "Canvas/UIMenuHolder/GameCards/Holder/DragArea";
constexpr const char* kCards = "Canvas/UIMenuHolder/GameCards/Holder/Cards/Card";
constexpr int kBombMaze = 1;

std::string Card(int i) {
  return "Canvas/UIMenuHolder/TopSection/Party/Slot" + std::to_string(i) + "/Card";
}

class LobbySceneTest : public testsupport::MainSceneFixture {
 protected:
  // The test mini-game plays the bomb maze here.
  engine::App& AddPlayer(const std::string& nickname) {
    return AddPeer(nickname, [](engine::App& app) {
      roomtest::RegisterTestGame(app);
      RegisterGameControllerTemplate(app, "bomb_maze", roomtest::kTestGameTemplate);
    });
  }
  static int SelectedGame(engine::App& app) {
    engine::App::Scope scope(app);
    return LobbyInfo::I() ? LobbyInfo::I()->currentSelectedGameIndex.Get() : -1;
  }
  const menutest::MenuPaths menu{"Canvas/UIMenuHolder/MainMenu"};
};

TEST_F(LobbySceneTest, HostJoinReadyPickStartAndBack) {
  engine::App& host = AddPlayer("Host");
  engine::App& guest = AddPlayer("Guest");
  Seconds(2.5);

  ASSERT_TRUE(Press(host, menu.Switch()));
  ASSERT_TRUE(Press(host, menu.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(Press(host, menu.Host()));
  ASSERT_TRUE(StepUntil([&] { return Phase(host) == GamePhase::Lobby; }));
  Seconds(1);
  const std::string code = RoomCode(host);
  EXPECT_EQ(NodeText(host, kRoomName), "Host's Private Room");
  EXPECT_EQ(NodeText(host, Card(0) + "/Name"), "Host");
  ASSERT_TRUE(NodeActive(host, "Canvas/InvitePopup"));
  EXPECT_EQ(NodeText(host, std::string(kFrame) + "/CodeButton/Code"), code);
  ASSERT_TRUE(Press(host, std::string(kFrame) + "/CodeButton"));
  EXPECT_EQ(host.GetPlatform().Clipboard().GetText(), code);
  ASSERT_TRUE(Press(host, std::string(kFrame) + "/ShareButton"));
  ASSERT_EQ(host.GetPlatform().ShareSheet().SharedTexts().size(), 1u);
  ASSERT_TRUE(Press(host, std::string(kFrame) + "/CloseButton"));
  Seconds(0.5);
  EXPECT_FALSE(NodeActive(host, "Canvas/InvitePopup"));

  ASSERT_TRUE(Press(guest, menu.Switch()));
  ASSERT_TRUE(Press(guest, menu.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(Press(guest, menu.OpenJoin()));
  Frame();
  ASSERT_TRUE(engine::ui::Type(guest, menu.Field(), code));
  ASSERT_TRUE(Press(guest, menu.Join()));
  ASSERT_TRUE(StepUntil([&] { return Phase(guest) == GamePhase::Lobby; }));
  ASSERT_TRUE(StepUntil([&] { return Players(host) == 2 && Players(guest) == 2; }));
  Seconds(1);
  EXPECT_EQ(NodeText(guest, kRoomName), "Host's Private Room");
  EXPECT_FALSE(NodeActive(guest, "Canvas/InvitePopup"));
  auto twoCards = [&](engine::App& app, const char* own, const char* other) {
    EXPECT_EQ(NodeText(app, Card(0) + "/Name"), own);
    EXPECT_TRUE(NodeActive(app, Card(1)));
    EXPECT_EQ(NodeText(app, Card(1) + "/Name"), other);
    EXPECT_FALSE(NodeActive(app, Card(2)));
  };
  twoCards(host, "Host", "Guest");
  twoCards(guest, "Guest", "Host");

  // The client slides to ready; the host's start lights up and shows the ready mark.
  auto knob = engine::ui::NodeScreenRect(guest, kKnob);
  ASSERT_TRUE(knob);
  engine::ui::DragAt(guest, knob->Center(), {knob->width * 3, 0});
  Seconds(1);
  EXPECT_TRUE(NodeActive(host, Card(1) + "/Ready"));

  // One swipe on the carousel picks the next game for the room.
  ASSERT_TRUE(engine::ui::Drag(host, kDragArea, {-400, 0}));
  Seconds(1);
  ASSERT_EQ(SelectedGame(host), kBombMaze);
  EXPECT_EQ(SelectedGame(guest), kBombMaze);

  ASSERT_TRUE(Press(host, kStart));
  ASSERT_TRUE(
      StepUntil([&] { return Phase(host) == GamePhase::Game && Phase(guest) == GamePhase::Game; }));
  EXPECT_EQ(host.State<roomtest::GameLog>().CountPrefix("HostConfigGame"), 1u);

  // The host takes everybody back with the back button.
  ASSERT_TRUE(Press(host, menutest::kBack));
  ASSERT_TRUE(Press(host, menutest::kBackYes));
  ASSERT_TRUE(StepUntil(
      [&] { return Phase(host) == GamePhase::Lobby && Phase(guest) == GamePhase::Lobby; }));
  Seconds(1);
  twoCards(host, "Host", "Guest");
  twoCards(guest, "Guest", "Host");
  EXPECT_FALSE(NodeActive(host, "Canvas/InvitePopup"));
  EXPECT_EQ(NodeText(guest, "Canvas/Lobby/LobbyUI/GameActions/ReadySwitch/Label"), "Ready?");
  // The carousel, hidden with the menu panel during the game, is back with the room's game.
  for (engine::App* app : {&host, &guest}) {
    EXPECT_TRUE(NodeActive(*app, std::string(kCards) + std::to_string(kBombMaze)));
    EXPECT_EQ(SelectedGame(*app), kBombMaze);
    EXPECT_TRUE(NodeActive(*app, "Canvas/UIMenuHolder/TopSection/InviteButton"));
    EXPECT_TRUE(NodeActive(*app, menutest::kBack));
  }

  // Another round, which the client leaves by the game panel's leave button: its menu shows
  // the carousel and its buttons again.
  auto knobAgain = engine::ui::NodeScreenRect(guest, kKnob);
  ASSERT_TRUE(knobAgain);
  engine::ui::DragAt(guest, knobAgain->Center(), {knobAgain->width * 3, 0});
  Seconds(1);
  ASSERT_TRUE(Press(host, kStart));
  ASSERT_TRUE(StepUntil([&] { return Phase(guest) == GamePhase::Game; }));
  ASSERT_TRUE(Press(guest, "Canvas/GamePanel/LeaveButton"));
  ASSERT_TRUE(Press(guest, "Canvas/ConfirmDialog/Card/YesButton"));
  ASSERT_TRUE(StepUntil([&] { return Phase(guest) == GamePhase::Menu; }));
  Seconds(1);
  EXPECT_TRUE(NodeActive(guest, std::string(kCards) + "0"));
  EXPECT_TRUE(NodeActive(guest, menu.Rejoin()));
}

TEST_F(LobbySceneTest, PlaySoloPressesTheLobbysStartItself) {
  engine::App& solo = AddPlayer("Solo");
  Seconds(2.5);
  ASSERT_TRUE(engine::ui::Drag(solo, kDragArea, {-400, 0}));
  Seconds(1);
  ASSERT_TRUE(Press(solo, menu.Single()));
  ASSERT_TRUE(StepUntil([&] { return Phase(solo) == GamePhase::Game; }));
  EXPECT_EQ(SelectedGame(solo), kBombMaze);
  EXPECT_EQ(solo.State<roomtest::GameLog>().CountPrefix("HostConfigGame"), 1u);
  // The lobby was never shown.
  EXPECT_FALSE(NodeActive(solo, "Canvas/InvitePopup"));
}

}  // namespace
}  // namespace game

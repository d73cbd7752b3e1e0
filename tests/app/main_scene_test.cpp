// The main scene as partygame builds it, on two peers of a loopback cloud: one hosts from the
// menu's buttons, the other types the room code into the join popup, and both reach the lobby;
// the carousel, the back button and the disconnect panel are the real ones.

#include <string>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/ui/inspect.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "tests/support/main_scene_fixture.h"
#include "tests/ui/menu_screens.h"
#include "ui/menu/game_cards_ui_controller.h"

namespace game {
namespace {

class MainSceneTest : public testsupport::MainSceneFixture {
 protected:
  const menutest::MenuPaths paths{"Canvas/UIMenuHolder/MainMenu"};
};

TEST_F(MainSceneTest, HostFromTheMenuAndJoinByTypingTheCode) {
  engine::App& host = AddPeer("Host");
  engine::App& guest = AddPeer("Guest");
  Seconds(2.5);  // the boot scene's wait
  for (engine::App* app : {&host, &guest}) {
    EXPECT_TRUE(engine::ui::NodeActive(*app, paths.HostJoin()));
    EXPECT_TRUE(engine::ui::NodeActive(*app, "Canvas/UIMenuHolder/GameCards"));
  }

  // Host: the play-with-friends panel, then its host button.
  ASSERT_TRUE(engine::ui::Press(host, paths.Switch()));
  ASSERT_TRUE(engine::ui::Press(host, paths.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(engine::ui::Press(host, paths.Host()));
  EXPECT_TRUE(engine::ui::NodeActive(host, menutest::kOverlay));
  ASSERT_TRUE(StepUntil([&] { return Phase(host) == GamePhase::Lobby; }));
  const std::string code = RoomCode(host);
  ASSERT_EQ(code.size(), 5u);
  Seconds(0.6);
  EXPECT_FALSE(engine::ui::NodeActive(host, menutest::kOverlay));
  EXPECT_TRUE(engine::ui::NodeActive(host, menutest::kBack));

  // Guest: the join popup, typed in lower case, then join.
  ASSERT_TRUE(engine::ui::Press(guest, paths.Switch()));
  ASSERT_TRUE(engine::ui::Press(guest, paths.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(engine::ui::Press(guest, paths.OpenJoin()));
  Frame();
  std::string typed = code;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(engine::ui::Type(guest, paths.Field(), typed));
  ASSERT_TRUE(engine::ui::Press(guest, paths.Join()));
  ASSERT_TRUE(StepUntil([&] { return Phase(guest) == GamePhase::Lobby; }));
  ASSERT_TRUE(StepUntil([&] { return Players(host) == 2 && Players(guest) == 2; }));
  EXPECT_EQ(RoomCode(guest), code);
  EXPECT_FALSE(engine::ui::NodeActive(guest, menutest::kDisconnectPanel));

  // The guest leaves with the back button: quietly back in the menu, the host alone again.
  ASSERT_TRUE(engine::ui::Press(guest, menutest::kBack));
  ASSERT_TRUE(engine::ui::Press(guest, menutest::kBackYes));
  ASSERT_TRUE(StepUntil([&] { return Phase(guest) == GamePhase::Menu; }));
  ASSERT_TRUE(StepUntil([&] { return Players(host) == 1; }));
  Seconds(0.5);
  EXPECT_FALSE(engine::ui::NodeActive(guest, menutest::kDisconnectPanel));
  EXPECT_TRUE(engine::ui::NodeActive(guest, paths.HostJoin()));
}

TEST_F(MainSceneTest, AJoinToAMissingRoomShowsItsTextUntilOk) {
  engine::App& guest = AddPeer("Guest");
  Seconds(2.5);
  ASSERT_TRUE(engine::ui::Press(guest, paths.Switch()));
  ASSERT_TRUE(engine::ui::Press(guest, paths.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(engine::ui::Press(guest, paths.OpenJoin()));
  Frame();
  ASSERT_TRUE(engine::ui::Type(guest, paths.Field(), "ABCD5"));
  ASSERT_TRUE(engine::ui::Press(guest, paths.Join()));
  ASSERT_TRUE(StepUntil([&] { return engine::ui::NodeActive(guest, menutest::kDisconnectPanel); }));
  EXPECT_EQ(engine::ui::NodeText(guest, "Canvas/DisconnectPanel/Card/Message"),
            "Room doesn't exists.");
  EXPECT_FALSE(
      engine::ui::NodeActive(guest, "Canvas/DisconnectPanel/Card/Buttons/UpdateAppButton"));
  ASSERT_TRUE(engine::ui::Press(guest, "Canvas/DisconnectPanel/Card/Buttons/OkButton"));
  Frame();
  EXPECT_FALSE(engine::ui::NodeActive(guest, menutest::kDisconnectPanel));
  EXPECT_EQ(Phase(guest), GamePhase::Menu);
  EXPECT_TRUE(engine::ui::NodeActive(guest, paths.HostJoin()));
}

}  // namespace
}  // namespace game

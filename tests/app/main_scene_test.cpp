// The main scene as partygame builds it, on two peers of a loopback cloud: one hosts from the
// menu's buttons, the other types the room code into the join popup, and both reach the lobby;
// the carousel, the back button and the disconnect panel are the real ones.

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/game_console.h"
#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/ui/inspect.h"
#include "engine/ui/text.h"
#include "games/band/band_stage.h"
#include "net/network_runner.h"
#include "tests/support/main_scene_fixture.h"
#include "tests/ui/menu_screens.h"
#include "ui/hud/count_down_ui.h"
#include "ui/hud/host_background_warning_pop_up.h"
#include "ui/hud/ui_end_game.h"
#include "ui/hud/ui_game.h"
#include "ui/lobby/lobby_commands.h"
#include "ui/menu/game_cards_ui_controller.h"
#include "ui/menu/ui_manager.h"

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

TEST_F(MainSceneTest, TheBandGameFromTheLobbyToItsStageAndBack) {
  engine::App& host = AddPeer("Host");
  engine::App& guest = AddPeer("Guest");
  Seconds(2.5);
  for (engine::App* app : {&host, &guest}) {
    engine::App::Scope scope(*app);
    // The HUD is in the built scene: the phase panels of Game and End, and the screen hooks.
    UiManager* ui = UiManager::I();
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->Uis.size(), 4u);
    EXPECT_EQ(ui->Uis[2], Ui_Game::I());
    EXPECT_EQ(ui->Uis[3], Ui_EndGame::I());
    EXPECT_EQ(app->Singleton<ICountDownUI>(), CountDownUI::I());
    EXPECT_EQ(app->Singleton<IHostBackgroundWarning>(), HostBackgroundWarningPopUp::I());
  }
  ASSERT_TRUE(engine::ui::Press(host, paths.Switch()));
  ASSERT_TRUE(engine::ui::Press(host, paths.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(engine::ui::Press(host, paths.Host()));
  ASSERT_TRUE(StepUntil([&] { return Phase(host) == GamePhase::Lobby; }));
  // The invite popup greets the new host; it closes it.
  Seconds(1);
  if (engine::ui::NodeActive(host, "Canvas/InvitePopup/Frame")) {
    ASSERT_TRUE(engine::ui::Press(host, "Canvas/InvitePopup/Frame/CloseButton"));
    Seconds(0.5);
  }
  {
    engine::App::Scope scope(guest);
    MatchMaker::I()->TryJoinSession(RoomCode(host));
  }
  ASSERT_TRUE(StepUntil([&] { return Phase(guest) == GamePhase::Lobby && Players(host) == 2; }));
  Seconds(1);

  // The lobby's commands pick and start; the game's lines tell what happens.
  std::ostringstream hostOut, guestOut;
  GameConsole hostConsole(hostOut), guestConsole(guestOut);
  auto command = [&](engine::App& app, std::ostringstream& out, const char* line) {
    ASSERT_TRUE(LobbyCommands::Execute(app, line, out)) << line;
    Frame();
    hostConsole.Update(host);
    guestConsole.Update(guest);
  };
  command(guest, guestOut, "ready on");
  command(host, hostOut, "game 12");
  Seconds(0.5);
  ASSERT_TRUE(StepUntil([&] {
    hostConsole.Update(host);
    return hostOut.str().find("game: ready 2 of 2") != std::string::npos;
  })) << hostOut.str();
  command(host, hostOut, "start");
  // The countdown counts down over the stage, then goes.
  std::set<std::string> shown;
  ASSERT_TRUE(StepUntil(
      [&] {
        if (engine::ui::NodeActive(guest, "Canvas/CountDown"))
          shown.insert(engine::ui::NodeText(guest, "Canvas/CountDown/Disc/Number"));
        guestConsole.Update(guest);
        return guestOut.str().find("game: started") != std::string::npos;
      },
      10))
      << hostOut.str() << guestOut.str();
  EXPECT_TRUE(shown.count("3") && shown.count("2") && shown.count("1")) << shown.size();
  Frames(2);
  for (engine::App* app : {&host, &guest}) {
    EXPECT_EQ(Phase(*app), GamePhase::Game);
    EXPECT_FALSE(engine::ui::NodeActive(*app, "Canvas/CountDown"));
    EXPECT_FALSE(engine::ui::NodeActive(*app, "Canvas/UIMenuHolder"));
    EXPECT_TRUE(engine::ui::NodeActive(*app, "Canvas/GamePanel/LeaveButton"));
    EXPECT_TRUE(engine::ui::NodeActive(*app, menutest::kBack));
    auto* stage = app->FindObjectOfType<OurBand::BandStage>();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->characters.size(), 4u);  // two players, two bots
  }
  EXPECT_NE(hostOut.str().find("game: band ready with 4 records"), std::string::npos)
      << hostOut.str();
  EXPECT_NE(guestOut.str().find("game: selected 12 Band"), std::string::npos) << guestOut.str();

  // The guest goes back to the lobby alone; the host's back button then brings everyone.
  ASSERT_TRUE(engine::ui::Press(guest, menutest::kBack));
  EXPECT_EQ(engine::ui::NodeText(guest, menutest::kBackText), "Are you sure to return to lobby?");
  ASSERT_TRUE(engine::ui::Press(guest, menutest::kBackYes));
  Seconds(0.5);
  EXPECT_EQ(Phase(guest), GamePhase::Lobby);
  EXPECT_EQ(Phase(host), GamePhase::Game);
  ASSERT_TRUE(engine::ui::Press(host, menutest::kBack));
  EXPECT_EQ(engine::ui::NodeText(host, menutest::kBackText), "Return all players to lobby?");
  ASSERT_TRUE(engine::ui::Press(host, menutest::kBackYes));
  ASSERT_TRUE(StepUntil([&] { return Phase(host) == GamePhase::Lobby; }));
  Seconds(0.5);
  for (engine::App* app : {&host, &guest}) {
    EXPECT_EQ(app->FindObjectOfType<OurBand::BandStage>(), nullptr);
    EXPECT_TRUE(engine::ui::NodeActive(*app, "Canvas/UIMenuHolder"));
    EXPECT_FALSE(engine::ui::NodeActive(*app, "Canvas/GamePanel"));
  }
  EXPECT_EQ(Players(host), 2);
}

}  // namespace
}  // namespace game

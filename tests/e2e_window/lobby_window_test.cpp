// The lobby screens in a real window (an Xvfb of the test's own with Mesa's software GL): the
// peers run the main scene in this process on a loopback cloud, one of them is drawn, and its
// screenshot is probed by the regions of the nodes on screen: colours and text present, not
// golden images. The PNGs stay in the build folder's screenshots/ as artefacts.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/preferences.h"
#include "engine/render/png.h"
#include "engine/ui/inspect.h"
#include "engine/window.h"
#include "tests/e2e_window/screen_probes.h"
#include "tests/e2e_window/window_shots.h"
#include "tests/support/main_scene_fixture.h"
#include "tests/support/x_server.h"

namespace game {
namespace {

using testsupport::Luma;
using testsupport::RegionStats;

constexpr const char* kInvite = "Canvas/InvitePopup";
constexpr const char* kFrame = "Canvas/InvitePopup/Frame";
constexpr const char* kInviteClose = "Canvas/InvitePopup/Frame/CloseButton";
constexpr const char* kSwitch = "Canvas/Lobby/LobbyUI/GameActions/ReadySwitch";
constexpr const char* kStart = "Canvas/Lobby/LobbyUI/GameActions/StartButtonHolder/StartButton";
constexpr const char* kRoomName = "Canvas/Lobby/RoomName";
constexpr const char* kSlots = "Canvas/UIMenuHolder/TopSection/Party/Slot";
constexpr const char* kPopUp = "Canvas/GameSettings/draw_it/Card";

class LobbyWindowTest : public testsupport::MainSceneFixture {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    if (!testsupport::XServer::Get().Ok()) GTEST_SKIP() << testsupport::XServer::Get().Why();
  }
  // The window goes before the App it draws.
  void TearDown() override {
    window.reset();
  }

  // A peer drawn into the window.
  engine::App& AddDrawnPeer(const std::string& nickname,
                            const std::function<void(engine::App&)>& prepare = {}) {
    engine::App& app = AddPeer(nickname, [&](engine::App& a) {
      if (prepare) prepare(a);
      engine::WindowOptions o;
      o.vsync = false;
      o.hidden = true;
      window = engine::Window::Open(a, o);
    });
    drawn = &app;
    return app;
  }
  std::string HostRoom(engine::App& host) {
    Seconds(2.5);  // the boot scene
    {
      engine::App::Scope scope(host);
      MatchMaker::I()->TryHostSession();
    }
    EXPECT_TRUE(StepUntil([&] { return Phase(host) == GamePhase::Lobby; }));
    Seconds(1);
    return RoomCode(host);
  }
  void JoinRoom(engine::App& guest, const std::string& code) {
    {
      engine::App::Scope scope(guest);
      MatchMaker::I()->TryJoinSession(code);
    }
    EXPECT_TRUE(StepUntil([&] { return Phase(guest) == GamePhase::Lobby; }));
    EXPECT_TRUE(StepUntil([&] { return Players(*apps[0]) == 2 && Players(*apps[1]) == 2; }));
    Seconds(1);
  }
  // Slides the guest's ready switch from end to end.
  void SlideReady(engine::App& guest) {
    auto box = engine::ui::NodeScreenRect(guest, kSwitch);
    ASSERT_TRUE(box);
    engine::ui::DragAt(guest, {box->x + box->height / 2, box->Center().y}, {box->width * 0.9f, 0});
    Seconds(1);
  }
  std::optional<engine::Image> Shoot(const std::string& name) {
    return testsupport::ShootFrame(
        *window, [this] { Frame(); }, name);
  }
  // The middle of a node on the drawn peer's screen (`inset` of each side left out).
  RegionStats Node(const engine::Image& image, const std::string& path, float inset = 0.15f) {
    return testsupport::NodeStats(*drawn, image, path, inset);
  }
  static bool Green(glm::vec3 c) {
    return c.g > c.r + 0.25f && c.g > c.b + 0.1f;
  }

  std::unique_ptr<engine::Window> window;
  engine::App* drawn = nullptr;
};

TEST_F(LobbyWindowTest, HostSideWithTwoPlayers) {
  engine::App& host = AddDrawnPeer("Hosty");
  engine::App& guest = AddPeer("Guesto");
  if (!window) GTEST_SKIP() << "no OpenGL window";
  const std::string code = HostRoom(host);
  ASSERT_TRUE(engine::ui::Press(host, kInviteClose));
  JoinRoom(guest, code);
  SlideReady(guest);
  auto image = Shoot("lobby_host.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(engine::ui::NodeText(host, kRoomName), "Hosty's Private Room");
  EXPECT_GT(Node(*image, kRoomName, 0.05f).lumaSpread, 0.15f) << "no room name drawn";
  // Two cards with pictures and names, then empty frames.
  for (const char* slot : {"0/Card", "1/Card"})
    EXPECT_GT(Node(*image, std::string(kSlots) + slot, 0.05f).lumaSpread, 0.12f) << slot;
  EXPECT_LT(Node(*image, std::string(kSlots) + "2/Hole", 0.05f).lumaSpread, 0.08f);
  // The guest's ready mark, and the start button lit now that everybody is ready.
  RegionStats ready = Node(*image, std::string(kSlots) + "1/Card/Ready", 0.3f);
  EXPECT_TRUE(Green(ready.mean)) << ready.mean.r << " " << ready.mean.g;
  RegionStats start = Node(*image, kStart, 0.1f);
  EXPECT_TRUE(Green(start.mean)) << start.mean.r << " " << start.mean.g << " " << start.mean.b;
  EXPECT_GT(start.lumaSpread, 0.1f) << "no label on the start button";
  EXPECT_FALSE(engine::ui::NodeActive(host, kSwitch));
}

TEST_F(LobbyWindowTest, ClientSideWithTwoPlayers) {
  engine::App& host = AddPeer("Hosty");
  engine::App& guest = AddDrawnPeer("Guesto");
  if (!window) GTEST_SKIP() << "no OpenGL window";
  JoinRoom(guest, HostRoom(host));
  SlideReady(guest);
  auto image = Shoot("lobby_client.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(engine::ui::NodeText(guest, kRoomName), "Hosty's Private Room");
  EXPECT_GT(Node(*image, kRoomName, 0.05f).lumaSpread, 0.15f);
  for (const char* slot : {"0/Card", "1/Card"})
    EXPECT_GT(Node(*image, std::string(kSlots) + slot, 0.05f).lumaSpread, 0.12f) << slot;
  // The switch slid to ready: green, with its label.
  RegionStats pill = Node(*image, kSwitch, 0.1f);
  EXPECT_TRUE(Green(pill.mean)) << pill.mean.r << " " << pill.mean.g << " " << pill.mean.b;
  EXPECT_GT(pill.lumaSpread, 0.1f);
  EXPECT_EQ(engine::ui::NodeText(guest, std::string(kSwitch) + "/Label"), "Ready!");
  EXPECT_FALSE(engine::ui::NodeActive(guest, kStart));
}

TEST_F(LobbyWindowTest, InvitePopupOpensForAFreshHost) {
  engine::App& host = AddDrawnPeer("Hosty");
  if (!window) GTEST_SKIP() << "no OpenGL window";
  const std::string code = HostRoom(host);
  auto image = Shoot("invite_popup.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(engine::ui::NodeText(host, std::string(kFrame) + "/CodeButton/Code"), code);
  // A light frame over the dimmed lobby, the code as large text, the blue share button and the
  // private switch on (green).
  EXPECT_GT(Luma(Node(*image, kFrame, 0.02f).mean), 0.7f);
  EXPECT_LT(Luma(testsupport::Stats(*image, 0, 0.3f, 0.06f, 0.5f).mean), 0.2f);
  RegionStats codeText = Node(*image, std::string(kFrame) + "/CodeButton/Code", 0.1f);
  EXPECT_GT(codeText.lumaSpread, 0.15f);
  RegionStats share = Node(*image, std::string(kFrame) + "/ShareButton", 0.1f);
  EXPECT_GT(share.mean.b, share.mean.r + 0.3f);
  RegionStats toggle = Node(*image, std::string(kFrame) + "/PrivateRow/Toggle", 0.2f);
  EXPECT_GT(toggle.mean.g, toggle.mean.r + 0.1f);
}

TEST_F(LobbyWindowTest, SettingsPopupShowsLevelsPlayedNextAndLocked) {
  // Three levels of the first theme completed.
  engine::App& host =
      AddDrawnPeer("Hosty", [](engine::App& app) { app.Prefs().SetInt("DrawIt_Theme_0", 3); });
  if (!window) GTEST_SKIP() << "no OpenGL window";
  HostRoom(host);
  ASSERT_TRUE(engine::ui::Press(host, kInviteClose));
  Seconds(0.5);
  ASSERT_TRUE(engine::ui::Press(host, kStart));
  Seconds(0.5);
  ASSERT_TRUE(engine::ui::Press(host, std::string(kPopUp) + "/NavigationButton"));
  Seconds(0.5);
  // Level 2 again: the next level then shows as such.
  ASSERT_TRUE(engine::ui::Press(host, std::string(kPopUp) + "/LevelStep/Level1"));
  Seconds(0.5);
  auto image = Shoot("settings_levels.png");
  ASSERT_TRUE(image);
  auto level = [&](int i) {
    return Node(*image, std::string(kPopUp) + "/LevelStep/Level" + std::to_string(i), 0.08f);
  };
  for (int played : {0, 2}) EXPECT_TRUE(Green(level(played).mean)) << played;
  glm::vec3 marked = level(1).mean, next = level(3).mean;
  EXPECT_GT(marked.b, marked.r + 0.35f);
  EXPECT_GT(next.r, next.b + 0.4f);
  for (int locked : {4, 9}) {
    glm::vec3 c = level(locked).mean;
    EXPECT_LT(std::abs(c.r - c.g), 0.08f) << locked;
    EXPECT_LT(c.b - c.r, 0.15f) << locked;
  }
  for (int i = 0; i < 10; ++i) {
    const std::string number = std::string(kPopUp) + "/LevelStep/Level" + std::to_string(i);
    EXPECT_GT(Node(*image, number, 0.3f).lumaSpread, 0.1f) << "no number on " << i;
  }
  EXPECT_FALSE(engine::ui::NodeActive(host, std::string(kPopUp) + "/LevelStep/Level10"));
  EXPECT_GT(Node(*image, std::string(kPopUp) + "/GameName", 0.1f).lumaSpread, 0.15f);
}

}  // namespace
}  // namespace game

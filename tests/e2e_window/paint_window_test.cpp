// Paint hide-and-seek in a real window under Xvfb: a client plays in the window beside a headless
// host; the screenshots are probed and kept as artefacts.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/png.h"
#include "tests/support/child_process.h"
#include "tests/support/relay_port.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_folder.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

class PaintWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testsupport::WhyNoWindow()) GTEST_SKIP() << *why;
    dir_ = testsupport::ScratchDir("partygame-paint-window");
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // A headless host and a guest in a window (the host serves the relay at full speed); both in
  // the paint game's hiding phase before `drive` goes on. The window's last frame, written at
  // `quit`.
  std::optional<engine::Image> Shoot(
      const std::string& name, const std::function<bool(ChildProcess&, ChildProcess&)>& drive) {
    fs::path file = testsupport::ArtefactDir() / name;
    fs::remove(file);
    const std::string port = std::to_string(testsupport::EmbeddedRelayPortForTest());
    ChildProcess host(PARTYGAME_PATH, {"--headless", "--data-dir", (dir_ / "host").string(),
                                       "--nickname", "Seeker", "--host", "--relay-port", port});
    std::string room = host.WaitFor("session: room ", 60);
    std::smatch m;
    if (!std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in)")) ||
        host.WaitFor("session: phase Lobby", 60).empty()) {
      ADD_FAILURE() << host.Output();
      return std::nullopt;
    }
    host.Send("game 2");
    ChildProcess guest(PARTYGAME_PATH, {"--data-dir", (dir_ / "guest").string(), "--nickname",
                                        "Painter", "--frames", "100000", "--screenshot",
                                        file.string(), "--join", m[1], "--relay-port", port});
    bool ok = !guest.WaitFor("session: phase Lobby", 60).empty() &&
              !guest.WaitFor("game: selected 2 ", 30).empty() &&
              guest.WaitForLast("game: ready ", "game: ready 1 of 2");
    bool ready = false;
    for (int i = 0; ok && !ready && i < 6; ++i) {
      guest.Send("ready on");
      ready = host.WaitForLast("game: ready ", "game: ready 2 of 2", 5);
    }
    ok = ok && ready;
    host.Send("start");
    ok = ok && !host.WaitFor("game: paint phase hiding", 60).empty() &&
         !guest.WaitFor("game: paint phase hiding", 60).empty() && drive(guest, host);
    if (!ok)
      ADD_FAILURE() << "the run did not get where it was driven\n"
                    << guest.Output() << "\n--- host\n"
                    << host.Output();
    guest.Send("quit");
    EXPECT_TRUE(guest.Wait(90)) << guest.Output();
    host.Send("quit");
    host.Wait(30);
    std::string error;
    auto image = engine::ReadPng(file, &error);
    EXPECT_TRUE(image) << error << "\n" << guest.Output();
    return image;
  }
  fs::path dir_;
};

void Sleep(double s) {
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(s * 1000)));
}

// The mean colour of a box of the picture (x, y from the top left, in pixels).
glm::vec3 Mean(const engine::Image& img, int x0, int y0, int x1, int y1) {
  glm::dvec3 sum(0);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (const uint8_t* p = img.Pixel(x, y)) {
        sum += glm::dvec3(p[0], p[1], p[2]);
        ++n;
      }
  return n ? glm::vec3(sum / static_cast<double>(n)) / 255.0f : glm::vec3(0);
}

TEST_F(PaintWindowTest, AHiderPaintedBrickRedHangsOnTheBrickWall) {
  auto image = Shoot("paint_hiding.png", [](ChildProcess& me, ChildProcess&) {
    me.Send("paint move 0.3 1");
    Sleep(2.7);
    me.Send("paint move 0 0");
    me.Send("paint open");
    me.Send("paint size 1");
    me.Send("paint color 0.78 0.32 0.22");
    me.Send("paint coat");
    if (me.WaitFor("game: paint coat painted", 20).empty()) return false;
    me.Send("paint close");
    Sleep(1.5);
    return true;
  });
  ASSERT_TRUE(image);
  // The brick wall fills the middle of the view, and the hider on it is brick red too.
  const glm::vec3 middle = Mean(*image, 170, 300, 370, 620);
  EXPECT_GT(middle.r, middle.b + 0.1f) << middle.r << " " << middle.g << " " << middle.b;
  // The hider's controls: the pink Paint button at the lower right.
  const glm::vec3 paint = Mean(*image, 440, 690, 500, 720);
  EXPECT_GT(paint.r, 0.7f);
  EXPECT_GT(paint.r, paint.g + 0.3f);
}

TEST_F(PaintWindowTest, TheHuntersFirstPersonViewWithItsControls) {
  auto image = Shoot("paint_hunting.png", [](ChildProcess& me, ChildProcess& other) {
    other.Send("paint move 0.5 1");
    Sleep(1.0);
    other.Send("paint move 0 0");
    other.Send("paint pose 1");
    if (me.WaitFor("game: paint phase hunting", 60).empty()) return false;
    Sleep(1.0);
    me.Send("paint aim Seeker");
    Sleep(0.8);
    return true;
  });
  ASSERT_TRUE(image);
  // The red fire button at the lower right and the white crosshair in the middle.
  const glm::vec3 fire = Mean(*image, 430, 760, 480, 800);
  EXPECT_GT(fire.r, 0.6f);
  EXPECT_GT(fire.r, fire.b + 0.2f);
  const glm::vec3 cross = Mean(*image, 268, 478, 272, 482);
  EXPECT_GT(cross.g, 0.8f);
}

}  // namespace

namespace {

TEST_F(PaintWindowTest, TheEndScreenAfterTheLastKill) {
  auto image = Shoot("paint_end.png", [](ChildProcess& me, ChildProcess& other) {
    other.Send("paint move 0.5 1");
    Sleep(1.0);
    other.Send("paint move 0 0");
    if (me.WaitFor("game: paint phase hunting", 60).empty()) return false;
    Sleep(2.0);
    me.Send("paint aim Seeker");
    // A press the host never sees (two inputs between its ticks on a loaded machine) is fired
    // again after the cooldown; a lost press is no shot.
    bool killed = false;
    for (int attempt = 0; attempt < 4 && !killed; ++attempt) {
      me.Send("paint fire");
      killed = !me.WaitFor("game: paint hider of Seeker dead", 4).empty();
    }
    if (!killed) return false;
    if (me.WaitFor("game: paint end Painter 1 Seeker 0", 20).empty()) return false;
    Sleep(2.0);
    return true;
  });
  ASSERT_TRUE(image);
  // The podium's panel covers the middle of the screen in light colours.
  const glm::vec3 middle = Mean(*image, 120, 400, 420, 560);
  EXPECT_GT(middle.r + middle.g + middle.b, 1.2f);
}

}  // namespace

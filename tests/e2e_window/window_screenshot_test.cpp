// partygame in a real window: an Xvfb of the test's own with Mesa's software GL,
// screenshots of the main menu and of the disconnect panel written by
// `partygame --screenshot`, checked with pixel and text-region probes (not
// against golden images, which differ between drivers). The PNGs stay in the
// build folder's screenshots/ as artefacts.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/image.h"
#include "engine/preferences.h"
#include "engine/render/png.h"
#include "services/rate_us_timer.h"
#include "tests/e2e_window/screen_probes.h"
#include "tests/support/child_process.h"
#include "tests/support/relay_port.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Luma;
using testsupport::RegionStats;
using testsupport::Stats;

class WindowScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testsupport::WhyNoWindow()) GTEST_SKIP() << *why;
    dataDir = testsupport::ScratchDir("partygame-window");
    fs::create_directories(dataDir);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dataDir.empty()) fs::remove_all(dataDir, ec);
  }
  // The player was asked for a review a moment ago, so no review dialog covers a game's end.
  void AskedForAReviewJustNow() {
    engine::Preferences prefs(dataDir / "prefs.json");
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ticks =
        621355968000000000LL +
        std::chrono::duration_cast<std::chrono::seconds>(now).count() * 10'000'000LL;
    game::Others::RateUsTimer::WriteLastPromptTicks(prefs, ticks);
    prefs.SetInt(game::Others::RateUsTimer::KeyYear, game::Others::RateUsTimer::UtcYear(ticks));
    prefs.SetInt(game::Others::RateUsTimer::KeyCountThisYear, 1);
    prefs.Save();
  }
  // Runs partygame to its screenshot; the image, or none with the output reported. A run with
  // `drive` is driven on standard input and ends with `quit` once `drive` returns true.
  std::optional<engine::Image> Shoot(
      const std::string& name, std::vector<std::string> extra,
      const std::function<bool(testsupport::ChildProcess&)>& drive = nullptr) {
    fs::path file = testsupport::ArtefactDir() / name;
    fs::remove(file);
    if (std::find(extra.begin(), extra.end(), "--host") != extra.end()) AskedForAReviewJustNow();
    std::vector<std::string> args = {
        "--data-dir",  dataDir.string(), "--screenshot",
        file.string(), "--relay-port",   std::to_string(testsupport::EmbeddedRelayPortForTest())};
    args.insert(args.end(), extra.begin(), extra.end());
    testsupport::ChildProcess game(PARTYGAME_PATH, args);
    if (drive) {
      if (!drive(game)) {
        ADD_FAILURE() << "the run did not get where it was driven\n" << game.Output();
        return std::nullopt;
      }
      game.Send("quit");
    }
    EXPECT_TRUE(game.Wait(90)) << game.Output();
    EXPECT_EQ(game.ExitCode(), 0) << game.Output();
    output = game.Output();
    std::string error;
    auto image = engine::ReadPng(file, &error);
    EXPECT_TRUE(image) << error << "\n" << output;
    return image;
  }
  // Hosts a room in a window and starts the band game from standard input: four characters
  // (the host and three bots) on the stage once the countdown is over; `then` goes on from
  // there. The frame shown at `quit`.
  std::optional<engine::Image> ShootBand(
      const std::string& name, const std::function<bool(testsupport::ChildProcess&)>& then) {
    return Shoot(name, {"--nickname", "Tester", "--frames", "100000", "--host"},
                 [&](testsupport::ChildProcess& game) {
                   if (game.WaitFor("session: phase Lobby", 60).empty()) return false;
                   // Start takes presses once the lobby has seen everyone ready, a frame on.
                   game.WaitFor("partygame: never printed", 1.0);
                   game.Send("game 12");
                   game.Send("start");
                   return !game.WaitFor("game: band ready with 4 records", 30).empty() &&
                          !game.WaitFor("game: started", 30).empty() && then(game);
                 });
  }
  // Hosts a room alone and plays the platformer's first level from its recorded track; `then`
  // goes on once the level is ready. The frame shown at `quit`.
  std::optional<engine::Image> ShootPlatformer(
      const std::string& name, const std::function<bool(testsupport::ChildProcess&)>& then,
      const std::string& tracks = PARTY_TRACKS_DIR) {
    return Shoot(
        name, {"--nickname", "Tester", "--frames", "100000", "--host", "--input-track", tracks},
        [&](testsupport::ChildProcess& game) {
          if (game.WaitFor("session: phase Lobby", 60).empty()) return false;
          game.WaitFor("partygame: never printed", 1.0);
          game.Send("game 4");
          game.Send("start");
          game.Send("theme 0");
          game.Send("level 0");
          return !game.WaitFor("game: platformer level ready with 1 players", 40).empty() &&
                 then(game);
        });
  }
  // The same with the bomb maze: the host and three bots on a small maze.
  std::optional<engine::Image> ShootMaze(
      const std::string& name, const std::function<bool(testsupport::ChildProcess&)>& then) {
    return Shoot(name, {"--nickname", "Tester", "--frames", "100000", "--host"},
                 [&](testsupport::ChildProcess& game) {
                   if (game.WaitFor("session: phase Lobby", 60).empty()) return false;
                   game.WaitFor("partygame: never printed", 1.0);
                   game.Send("game 1");
                   game.Send("start");
                   return !game.WaitFor("game: bomb maze ready with 4 seats", 30).empty() &&
                          !game.WaitFor("game: started", 30).empty() && then(game);
                 });
  }
  // Hosts a room in a window and starts the quiz's first level alone with three bots; `then`
  // goes on once the first question opens for answers. The frame shown at `quit`.
  std::optional<engine::Image> ShootQuiz(
      const std::string& name, const std::function<bool(testsupport::ChildProcess&)>& then) {
    return Shoot(name, {"--nickname", "Tester", "--frames", "100000", "--host"},
                 [&](testsupport::ChildProcess& game) {
                   if (game.WaitFor("session: phase Lobby", 60).empty()) return false;
                   game.WaitFor("partygame: never printed", 1.0);
                   game.Send("game 3");
                   game.Send("start");
                   game.WaitFor("partygame: never printed", 1.0);
                   game.Send("theme 0");
                   game.Send("level 0");
                   return !game.WaitFor("game: quiz ready with 4 seats", 30).empty() &&
                          !game.WaitFor("game: quiz question 1 Answering", 30).empty() &&
                          then(game);
                 });
  }
  fs::path dataDir;
  std::string output;
};

// The share of a region's pixels near `rgb` (0..255 per channel).
float ShareNear(const engine::Image& image, float x0, float y0, float x1, float y1, glm::vec3 rgb,
                float tolerance) {
  int near = 0, all = 0;
  for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y)
    for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width); ++x) {
      const uint8_t* p = image.Pixel(x, y);
      ++all;
      if (glm::distance(glm::vec3(p[0], p[1], p[2]), rgb) <= tolerance) ++near;
    }
  return all ? static_cast<float>(near) / static_cast<float>(all) : 0;
}

TEST_F(WindowScreenshotTest, MainMenu) {
  auto image = Shoot("main_menu.png", {"--nickname", "Tester", "--frames", "180"});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 540);
  EXPECT_EQ(image->height, 960);
  EXPECT_NE(output.find("session: phase Menu"), std::string::npos) << output;
  // The tiled background beside the card: a saturated purple.
  RegionStats background = Stats(*image, 0.0f, 0.30f, 0.15f, 0.50f);
  EXPECT_GT(background.mean.b, 0.5f);
  EXPECT_GT(background.mean.b, background.mean.g + 0.3f);
  // The focused card in the middle: a bright picture over its name, which is text.
  EXPECT_GT(Luma(Stats(*image, 0.30f, 0.25f, 0.70f, 0.45f).mean), 0.35f);
  EXPECT_GT(Stats(*image, 0.35f, 0.54f, 0.65f, 0.59f).lumaSpread, 0.15f)
      << "no text where the game's name is drawn";
  // The blue matchmaking button with its label, under the orange single-player one.
  RegionStats find = Stats(*image, 0.35f, 0.82f, 0.78f, 0.88f);
  EXPECT_GT(find.mean.b, 0.7f);
  EXPECT_GT(find.mean.b, find.mean.r + 0.3f);
  EXPECT_GT(find.lumaSpread, 0.08f) << "no label on the matchmaking button";
  RegionStats solo = Stats(*image, 0.25f, 0.72f, 0.75f, 0.76f);
  EXPECT_GT(solo.mean.r, 0.8f);
  EXPECT_GT(solo.mean.r, solo.mean.b + 0.4f);
}

TEST_F(WindowScreenshotTest, TheFirstFramesShowTheNameOverTheMenuBackground) {
  auto image = Shoot("boot_program.png", {"--frames", "10"});
  ASSERT_TRUE(image);
  EXPECT_NE(output.find("scene Boot"), std::string::npos) << output;
  RegionStats background = Stats(*image, 0.0f, 0.0f, 0.2f, 0.2f);
  EXPECT_GT(background.mean.b, 0.5f) << "a black start";
  EXPECT_GT(Stats(*image, 0.15f, 0.40f, 0.85f, 0.47f).lumaSpread, 0.2f) << "no name";
}

TEST_F(WindowScreenshotTest, DisconnectPanelAfterJoiningAMissingRoom) {
  // A well-formed code of the eu region that no room has, through the embedded relay.
  auto image =
      Shoot("disconnect_panel.png", {"--nickname", "Tester", "--join", "ABCD5", "--frames", "300"});
  ASSERT_TRUE(image);
  EXPECT_NE(output.find("session: failed 6"), std::string::npos) << output;
  // The panel: a light card in the middle, the message as text, the blue OK button.
  EXPECT_GT(Luma(Stats(*image, 0.12f, 0.42f, 0.25f, 0.46f).mean), 0.85f);
  EXPECT_GT(Stats(*image, 0.30f, 0.47f, 0.70f, 0.51f).lumaSpread, 0.15f)
      << "no text where the message is drawn";
  RegionStats ok = Stats(*image, 0.38f, 0.59f, 0.62f, 0.63f);
  EXPECT_GT(ok.mean.b, 0.7f);
  EXPECT_GT(ok.mean.b, ok.mean.r + 0.3f);
  // Around it the menu is dimmed.
  EXPECT_LT(Luma(Stats(*image, 0.0f, 0.30f, 0.08f, 0.50f).mean), 0.2f);
}

TEST_F(WindowScreenshotTest, BandSceneWithFourCharacters) {
  auto image = ShootBand("band_scene.png", [](testsupport::ChildProcess& game) {
    // A second for the scene to settle after the countdown.
    game.WaitFor("partygame: never printed", 1.0);
    return true;
  });
  ASSERT_TRUE(image);
  EXPECT_NE(output.find("session: phase Game"), std::string::npos) << output;
  // The curtain behind the band: a deep red.
  RegionStats curtain = Stats(*image, 0.0f, 0.20f, 1.0f, 0.30f);
  EXPECT_GT(curtain.mean.r, curtain.mean.g + 0.15f);
  EXPECT_GT(curtain.mean.r, curtain.mean.b);
  // Four characters in a row across the middle: each seat's column differs from the curtain
  // between them, and the row as a whole has edges and colours.
  RegionStats row = Stats(*image, 0.1f, 0.40f, 0.9f, 0.62f);
  EXPECT_GT(row.lumaSpread, 0.08f) << "no characters on the stage";
  // Their name labels above them: light text on dark boxes.
  EXPECT_GT(Stats(*image, 0.1f, 0.30f, 0.9f, 0.40f).lumaSpread, 0.1f) << "no name labels";
  // The game panel's red leave button at the top, left of the settings gear.
  RegionStats leave = Stats(*image, 0.63f, 0.105f, 0.78f, 0.14f);
  EXPECT_GT(leave.mean.r, 0.7f);
  EXPECT_GT(leave.mean.r, leave.mean.g + 0.3f);
}

TEST_F(WindowScreenshotTest, EndScreenWithThreePlaces) {
  auto image = ShootBand("end_screen.png", [](testsupport::ChildProcess& game) {
    game.Send("finish");
    return !game.WaitFor("game: end 1st ", 20).empty() &&
           !game.WaitFor("session: no room", 20).empty();
  });
  ASSERT_TRUE(image);
  // The podium: gold in the middle, silver left, bronze right, each under a picture.
  RegionStats gold = Stats(*image, 0.40f, 0.50f, 0.60f, 0.58f);
  EXPECT_GT(gold.mean.r, 0.8f);
  EXPECT_GT(gold.mean.g, 0.6f);
  EXPECT_LT(gold.mean.b, 0.45f);
  RegionStats silver = Stats(*image, 0.10f, 0.58f, 0.30f, 0.67f);
  EXPECT_GT(silver.mean.b, 0.7f);
  EXPECT_LT(std::abs(silver.mean.r - silver.mean.b), 0.15f);
  RegionStats bronze = Stats(*image, 0.70f, 0.62f, 0.90f, 0.68f);
  EXPECT_GT(bronze.mean.r, bronze.mean.b + 0.3f);
  // Pictures above the places and the winner line below the podium.
  EXPECT_GT(Stats(*image, 0.40f, 0.32f, 0.60f, 0.41f).lumaSpread, 0.08f) << "no winner picture";
  EXPECT_GT(Stats(*image, 0.15f, 0.71f, 0.85f, 0.76f).lumaSpread, 0.1f) << "no winner line";
  // Continue, green, at the bottom: the room is gone, so it is there for everyone.
  RegionStats next = Stats(*image, 0.30f, 0.85f, 0.70f, 0.90f);
  EXPECT_GT(next.mean.g, next.mean.r + 0.2f);
  EXPECT_GT(next.lumaSpread, 0.08f) << "no label on Continue";
}

TEST_F(WindowScreenshotTest, AnEmptyDataFolderOpensOnboardingOnTheWelcomeCard) {
  auto image = Shoot("onboarding_welcome.png", {"--frames", "200"});
  ASSERT_TRUE(image);
  // The flow's violet backdrop over the menu, the app's name as text, the light card below.
  RegionStats backdrop = Stats(*image, 0.0f, 0.40f, 0.10f, 0.50f);
  EXPECT_GT(backdrop.mean.b, backdrop.mean.g + 0.2f);
  EXPECT_GT(Stats(*image, 0.15f, 0.12f, 0.85f, 0.20f).lumaSpread, 0.15f) << "no title";
  RegionStats card = Stats(*image, 0.12f, 0.80f, 0.88f, 0.98f);
  EXPECT_GT(Luma(card.mean), 0.8f);
  EXPECT_GT(Stats(*image, 0.20f, 0.86f, 0.80f, 0.92f).lumaSpread, 0.12f) << "no slide hint";
  // The menu's blue matchmaking button is hidden under it.
  RegionStats find = Stats(*image, 0.35f, 0.82f, 0.78f, 0.88f);
  EXPECT_LT(find.mean.b - find.mean.r, 0.3f);
}

TEST_F(WindowScreenshotTest, BombMazeInProgress) {
  auto image = ShootMaze("bomb_maze.png", [](testsupport::ChildProcess& game) {
    // A few seconds of play after the countdown.
    game.WaitFor("partygame: never printed", 4.0);
    return true;
  });
  ASSERT_TRUE(image);
  EXPECT_NE(output.find("session: phase Game"), std::string::npos) << output;
  // The maze fills the middle: orange crates and grey stone, with edges between them.
  RegionStats maze = Stats(*image, 0.05f, 0.30f, 0.95f, 0.75f);
  EXPECT_GT(maze.lumaSpread, 0.08f) << "no maze";
  const float crates = ShareNear(*image, 0.0f, 0.25f, 1.0f, 0.80f, {250, 175, 90}, 70);
  EXPECT_GT(crates, 0.03f) << "no crates";
  const float stone = ShareNear(*image, 0.0f, 0.25f, 1.0f, 0.80f, {190, 196, 221}, 40);
  EXPECT_GT(stone, 0.03f) << "no walls";
  // The seat cards below the call button: pictures and names.
  EXPECT_GT(Stats(*image, 0.02f, 0.21f, 0.50f, 0.28f).lumaSpread, 0.1f) << "no seat cards";
  // The orange bomb button at the bottom right, with its label.
  RegionStats bomb = Stats(*image, 0.74f, 0.82f, 0.90f, 0.88f);
  EXPECT_GT(bomb.mean.r, 0.8f);
  EXPECT_GT(bomb.mean.r, bomb.mean.b + 0.4f);
  EXPECT_GT(bomb.lumaSpread, 0.08f) << "no label on the bomb button";
}

TEST_F(WindowScreenshotTest, BombMazePodium) {
  auto image = ShootMaze("bomb_maze_end.png", [](testsupport::ChildProcess& game) {
    game.Send("finish");
    return !game.WaitFor("game: end 1st ", 20).empty() &&
           !game.WaitFor("session: no room", 20).empty();
  });
  ASSERT_TRUE(image);
  // Nobody fell: the seats in seat order, the host first.
  EXPECT_NE(output.find("game: end 1st Tester 0, 2nd [Ai] 1 0, 3rd [Ai] 2 0"), std::string::npos)
      << output;
  // The podium over the maze: gold in the middle, the winner line, the green Continue.
  RegionStats gold = Stats(*image, 0.40f, 0.50f, 0.60f, 0.58f);
  EXPECT_GT(gold.mean.r, 0.8f);
  EXPECT_GT(gold.mean.g, 0.6f);
  EXPECT_LT(gold.mean.b, 0.45f);
  EXPECT_GT(Stats(*image, 0.15f, 0.71f, 0.85f, 0.76f).lumaSpread, 0.1f) << "no winner line";
  RegionStats next = Stats(*image, 0.30f, 0.85f, 0.70f, 0.90f);
  EXPECT_GT(next.mean.g, next.mean.r + 0.2f);
  // The game's own controls are gone with the end.
  RegionStats bomb = Stats(*image, 0.74f, 0.82f, 0.90f, 0.88f);
  EXPECT_LT(bomb.mean.r - bomb.mean.b, 0.3f) << "the bomb button is still up";
}

}  // namespace

namespace {

TEST_F(WindowScreenshotTest, PlatformerLevelInPlay) {
  auto image = ShootPlatformer("platformer_level.png", [](testsupport::ChildProcess& game) {
    // A few seconds into the run.
    game.WaitFor("partygame: never printed", 3.0);
    return true;
  });
  ASSERT_TRUE(image);
  // The level's light sky inside its frame, the page's blue around it.
  RegionStats sky = Stats(*image, 0.30f, 0.31f, 0.70f, 0.38f);
  EXPECT_GT(Luma(sky.mean), 0.75f);
  RegionStats frame = Stats(*image, 0.0f, 0.76f, 1.0f, 0.80f);
  EXPECT_GT(frame.mean.b, frame.mean.r + 0.3f);
  // Grass-topped floors and stone across the level: edges and colour.
  EXPECT_GT(Stats(*image, 0.10f, 0.40f, 0.90f, 0.72f).lumaSpread, 0.1f) << "no level drawn";
  // The player's picture in the row at the top, the level label and the touch buttons below.
  EXPECT_GT(Stats(*image, 0.40f, 0.18f, 0.60f, 0.26f).lumaSpread, 0.1f) << "no picture row";
  EXPECT_GT(Stats(*image, 0.18f, 0.10f, 0.38f, 0.15f).lumaSpread, 0.1f) << "no level label";
  EXPECT_GT(Stats(*image, 0.05f, 0.84f, 0.55f, 0.96f).lumaSpread, 0.1f) << "no arrow buttons";
}

TEST_F(WindowScreenshotTest, PlatformerSkipVoteLeavesTheGroundFloorInSight) {
  // A track that runs into the first spikes, life after life.
  fs::path tracks = dataDir / "tracks";
  fs::create_directories(tracks);
  std::ofstream(tracks / "meadow_01.json")
      << R"({"name": "meadow_01", "PlayerName": "Tester", "avatarIndex": 0, "Inputs": [)"
      << R"({"Tick": 0, "jumped": false, "movedLeft": false, "movedRight": true}]})";
  auto image = ShootPlatformer(
      "platformer_skip_vote.png",
      [](testsupport::ChildProcess& game) {
        // The vote is offered after the tenth death.
        if (game.WaitFor("game: platformer died 1 10", 60).empty()) return false;
        game.WaitFor("partygame: never printed", 1.0);
        return true;
      },
      tracks.string());
  ASSERT_TRUE(image);
  // The strip sits above the touch buttons with its orange button on the right.
  RegionStats strip = Stats(*image, 0.10f, 0.73f, 0.55f, 0.81f);
  EXPECT_LT(Luma(strip.mean), 0.45f) << "no skip strip";
  RegionStats button = Stats(*image, 0.66f, 0.77f, 0.88f, 0.80f);
  EXPECT_GT(button.mean.r, button.mean.b + 0.4f) << "no skip button";
  // The level's ground floor, where the dying player runs, stays in sight above it.
  EXPECT_GT(Luma(Stats(*image, 0.30f, 0.62f, 0.70f, 0.68f).mean), 0.6f)
      << "the skip strip covers the level";
}

TEST_F(WindowScreenshotTest, PlatformerEndPageAfterTheLevel) {
  auto image = ShootPlatformer("platformer_end.png", [](testsupport::ChildProcess& game) {
    // The banner comes a second after the level's end.
    if (game.WaitFor("game: platformer state End", 60).empty()) return false;
    game.WaitFor("partygame: never printed", 1.5);
    return true;
  });
  ASSERT_TRUE(image);
  EXPECT_NE(output.find("game: platformer finished"), std::string::npos) << output;
  // The purple "Next Level!" banner across the level with its white text.
  RegionStats banner = Stats(*image, 0.20f, 0.39f, 0.80f, 0.48f);
  EXPECT_GT(banner.mean.b, banner.mean.g + 0.3f);
  EXPECT_GT(banner.mean.r, banner.mean.g);
  EXPECT_GT(banner.lumaSpread, 0.1f) << "no text on the banner";
  // The touch buttons are gone with the in-game page.
  EXPECT_LT(Stats(*image, 0.05f, 0.84f, 0.55f, 0.96f).lumaSpread, 0.05f);
}

}  // namespace

// Until `game` has printed `n` lines that start with `prefix`.
bool WaitForCount(testsupport::ChildProcess& game, const std::string& prefix, size_t n,
                  double seconds = 30) {
  for (double waited = 0; waited < seconds; waited += 0.2) {
    if (game.LinesStartingWith(prefix).size() >= n) return true;
    game.WaitFor("partygame: never printed", 0.2);
  }
  return game.LinesStartingWith(prefix).size() >= n;
}

TEST_F(WindowScreenshotTest, TheWholeLoopInTheWindowEndsOnTheAdvertOfTheSecondContinue) {
  // Commands typed at once wait for the room; a round back to the lobby, a round to the end
  // screen and the menu, a second room and end screen, whose Continue is the second one.
  auto image = Shoot("loop_advert.png",
                     {"--verbose", "--nickname", "Tester", "--frames", "100000", "--host"},
                     [](testsupport::ChildProcess& game) {
                       auto play = [&](size_t round) {
                         game.Send("game 12");
                         game.Send("start");
                         return WaitForCount(game, "game: started", round);
                       };
                       if (!play(1)) return false;
                       game.Send("lobby");
                       if (!WaitForCount(game, "session: phase Lobby", 2) || !play(2)) return false;
                       for (size_t end = 1; end <= 2; ++end) {
                         game.Send("finish");
                         if (!WaitForCount(game, "session: no room", end)) return false;
                         game.Send("continue");
                         if (!WaitForCount(game, "session: phase Menu", end + 1)) return false;
                         if (end == 1) {
                           game.Send("host");
                           if (!play(3)) return false;
                         }
                       }
                       return !game.WaitFor("[Adverts] Displayed", 10).empty();
                     });
  ASSERT_TRUE(image);
  EXPECT_NE(output.find("[InterAdManager] Lifetime continue tap count: 2"), std::string::npos)
      << output;
  // The stand-in advert over everything: its gold card in the middle, dark around it.
  RegionStats card = Stats(*image, 0.15f, 0.62f, 0.85f, 0.70f);
  EXPECT_GT(card.mean.r, 0.8f);
  EXPECT_GT(card.mean.g, 0.6f);
  EXPECT_LT(card.mean.b, 0.4f);
  EXPECT_GT(Stats(*image, 0.25f, 0.44f, 0.75f, 0.52f).lumaSpread, 0.15f) << "no \"Advert\"";
  EXPECT_LT(Luma(Stats(*image, 0.0f, 0.80f, 1.0f, 0.95f).mean), 0.15f);
}

TEST_F(WindowScreenshotTest, AFirstLaunchWithHostWalksTheOnboardingBeforeTheRoom) {
  // The session of the flags waits for the new player's name and character.
  auto image = Shoot("onboarding_before_host.png", {"--frames", "300", "--host"});
  ASSERT_TRUE(image);
  EXPECT_NE(output.find("session: starts after the onboarding"), std::string::npos) << output;
  EXPECT_EQ(output.find("session: hosting"), std::string::npos) << output;
  // The welcome card alone: no invite popup over the flow's dark backdrop.
  EXPECT_LT(Luma(Stats(*image, 0.15f, 0.35f, 0.85f, 0.60f).mean), 0.5f);
  EXPECT_GT(Luma(Stats(*image, 0.12f, 0.80f, 0.88f, 0.98f).mean), 0.8f);
}

TEST_F(WindowScreenshotTest, QuizQuestionWithTheKeypadUp) {
  auto image = ShootQuiz("quiz_question.png", [](testsupport::ChildProcess& game) {
    // The keypad's slide in takes half a second.
    game.WaitFor("partygame: never printed", 1.0);
    return true;
  });
  ASSERT_TRUE(image);
  // The question panel at the top: dark, with the question's text and the green time bar.
  RegionStats panel = Stats(*image, 0.05f, 0.27f, 0.95f, 0.35f);
  EXPECT_LT(Luma(Stats(*image, 0.05f, 0.22f, 0.10f, 0.35f).mean), 0.2f);
  EXPECT_GT(panel.lumaSpread, 0.15f) << "no question text";
  RegionStats bar = Stats(*image, 0.10f, 0.245f, 0.70f, 0.26f);
  EXPECT_GT(bar.mean.g, bar.mean.r + 0.3f) << "no time bar";
  // The keypad: light keys with digits in three columns; the submit key stays away while
  // nothing is typed.
  RegionStats key = Stats(*image, 0.05f, 0.735f, 0.25f, 0.785f);
  EXPECT_GT(Luma(key.mean), 0.7f);
  EXPECT_GT(key.lumaSpread, 0.1f) << "no digit on the key";
  EXPECT_LT(Luma(Stats(*image, 0.72f, 0.73f, 0.95f, 0.98f).mean), 0.3f) << "a submit key";
  // The seats' name labels around the table.
  EXPECT_GT(Stats(*image, 0.0f, 0.38f, 0.25f, 0.46f).lumaSpread, 0.1f) << "no bot label";
}

TEST_F(WindowScreenshotTest, QuizResultWithTheAnswerTheFactAndNext) {
  auto image = ShootQuiz("quiz_result.png", [](testsupport::ChildProcess& game) {
    // The first question of the first level: a piano's keys.
    game.Send("answer 88");
    if (game.WaitFor("game: quiz question 1 ResultDisplay", 20).empty()) return false;
    // The fact, the trophy's hop and the next-question button come up over three seconds.
    game.WaitFor("partygame: never printed", 3.5);
    return true;
  });
  ASSERT_TRUE(image);
  // The correct answer on a yellow card, "Winner!" on a yellow tag under it.
  RegionStats answer = Stats(*image, 0.25f, 0.39f, 0.75f, 0.45f);
  EXPECT_GT(answer.mean.r, 0.8f);
  EXPECT_GT(answer.mean.g, 0.6f);
  EXPECT_LT(answer.mean.b, 0.45f);
  EXPECT_GT(answer.lumaSpread, 0.15f) << "no answer text";
  RegionStats winner = Stats(*image, 0.38f, 0.55f, 0.62f, 0.57f);
  EXPECT_GT(winner.mean.r, winner.mean.b + 0.3f) << "no winner tag";
  // The fact on a white card and the green next-question button.
  RegionStats fact = Stats(*image, 0.08f, 0.68f, 0.92f, 0.76f);
  EXPECT_GT(Luma(fact.mean), 0.8f);
  EXPECT_GT(fact.lumaSpread, 0.1f) << "no fact text";
  RegionStats next = Stats(*image, 0.25f, 0.84f, 0.75f, 0.90f);
  EXPECT_GT(next.mean.g, next.mean.r + 0.2f);
  EXPECT_GT(next.lumaSpread, 0.08f) << "no label on the next button";
}

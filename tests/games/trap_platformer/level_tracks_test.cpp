// Every shipped level can be finished: each is played solo by its recorded input track, which
// was recorded with the game's recorder from a run at the keys (the autopilot scripts beside the
// tracks; DISABLED_RecordTracks records them again).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/assets.h"
#include "games/trap_platformer/input_collector.h"
#include "games/trap_platformer/level_loader.h"
#include "games/trap_platformer/platformer_commands.h"
#include "tests/games/trap_platformer/autopilot.h"
#include "tests/games/trap_platformer/platformer_fixture.h"

namespace platformertest {
namespace {

namespace fs = std::filesystem;

fs::path Tracks() {
  return engine::AssetPath("trap_platformer/tracks");
}
fs::path Scripts() {
  return engine::AssetPath("trap_platformer/autopilot");
}

class LevelTracksTest : public PlatformerFixture {
 protected:
  // Builds level `level` of `theme` as the settings popup does and plays it until the
  // character finishes (or `seconds` pass), driven by the autopilot when one is given.
  bool Play(int theme, int level, Autopilot* pilot, double seconds = 90) {
    RoomPeer& host = HostPeer();
    host.In([&] {
      host.Lobby()->currentSelectedThemeIndex = theme;
      host.Lobby()->currentSelectedLevelIndex = level;
      Gc(host)->LoadNewLevel(theme, level);
    });
    if (!WaitLevelReady(1)) return false;
    for (int frame = 0; frame < seconds * 60; ++frame) {
      zz::PlayerController* me = Mine(host);
      if (me && me->IsCompletedLevel) return true;
      if (pilot) {
        Autopilot::Keys k = pilot->Next(me);
        Keys(host, k.left, k.right, k.jump);
        if (std::getenv("PLATFORMER_TRACE") && me && frame < 2000)
          std::cout << frame << " step " << pilot->StepIndex() << " "
                    << me->GetTransform().Position().x << "," << me->GetTransform().Position().y
                    << " st " << me->CurrentPlayerState.Get() << " keys " << k.left << k.right
                    << k.jump << " tick " << host.runner->Tick() << "\n";
      }
      Frame();
    }
    return false;
  }

  const zz::LevelLibrary& Library() { return zz::RegisteredLevels(*HostPeer().app); }
};

TEST_F(LevelTracksTest, EveryShippedLevelIsFinishedByItsTrack) {
  StartPlatformer(1);
  RoomPeer& host = HostPeer();
  const zz::LevelLibrary& library = Library();
  EXPECT_TRUE(library.errors.empty()) << library.errors.front();
  ASSERT_GE(library.themes.size(), 2u);
  std::string error;
  ASSERT_TRUE(zz::SetInputTracks(*host.app, Tracks(), &error)) << error;
  for (size_t t = 0; t < library.themes.size(); ++t) {
    EXPECT_GE(library.themes[t].levels.size(), 6u) << library.themes[t].name;
    for (size_t i = 0; i < library.themes[t].levels.size(); ++i) {
      const std::string id = library.themes[t].levels[i].id;
      // PLATFORMER_LEVEL=id plays one level.
      if (std::getenv("PLATFORMER_LEVEL") && id != std::getenv("PLATFORMER_LEVEL")) continue;
      SCOPED_TRACE(id);
      ASSERT_TRUE(fs::exists(Tracks() / (id + ".json"))) << "no track for " << id;
      host.events.clear();
      EXPECT_TRUE(Play(static_cast<int>(t), static_cast<int>(i), nullptr));
      EXPECT_EQ(
          host.EventCount("report platformer track for " + id + " with " +
                          std::to_string(zz::InputTracksOf(*host.app).For(id)->Inputs.size()) +
                          " inputs"),
          1u);
      // Finishing alone completes the level.
      EXPECT_TRUE(StepUntil([&] { return Gc(host)->currentGameState == zz::GameState::End; }, 3));
    }
  }
}

// A development action, not a check: plays every level with its autopilot script and records
// the track the run produced into the assets. Run it with --gtest_also_run_disabled_tests.
TEST_F(LevelTracksTest, DISABLED_RecordTracks) {
  StartPlatformer(1);
  RoomPeer& host = HostPeer();
  const zz::LevelLibrary& library = Library();
  ASSERT_TRUE(library.errors.empty()) << library.errors.front();
  fs::create_directories(Tracks());
  const char* only = std::getenv("PLATFORMER_LEVEL");
  for (size_t t = 0; t < library.themes.size(); ++t)
    for (size_t i = 0; i < library.themes[t].levels.size(); ++i) {
      const std::string id = library.themes[t].levels[i].id;
      if (only && id != only) continue;
      SCOPED_TRACE(id);
      std::ifstream in(Scripts() / (id + ".json"));
      ASSERT_TRUE(in) << "no autopilot script for " << id;
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      auto pilot = Autopilot::Parse(text.str(), &error);
      ASSERT_TRUE(pilot) << error;
      pilot->objectPosition = [&host](const std::string& name) {
        for (auto& root : host.app->Roots()) {
          glm::vec3 at(0);
          bool found = false;
          root->VisitObjects(false, [&](engine::SceneObject& o) {
            if (!found && o.Name() == name) {
              at = o.GetTransform().Position();
              found = true;
            }
          });
          if (found) return at;
        }
        return glm::vec3(0);
      };
      zz::TrackRecording& recording = zz::TrackRecordingOf(*host.app);
      recording.file = Tracks() / (id + ".json");
      recording.armed = true;
      const bool finished = Play(static_cast<int>(t), static_cast<int>(i), &*pilot);
      zz::PlayerController* me = Mine(host);
      EXPECT_TRUE(finished) << "stopped at step " << pilot->StepIndex() << " at "
                            << (me ? me->GetTransform().Position().x : 0) << ", "
                            << (me ? me->GetTransform().Position().y : 0) << " after "
                            << (me ? me->deadCount : 0) << " deaths";
      Keys(host, false, false, false);
    }
}

}  // namespace
}  // namespace platformertest

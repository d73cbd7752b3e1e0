// The platformer with several peers on the loopback cloud: the skip vote kept by sender on the
// host, a host and a client finishing a level from their recorded tracks; the level validator
// refusing broken files, what comes after a level, and the catalogue offering what ships.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/app/game_catalogue.h"
#include "core/room/level_progress.h"
#include "engine/assets.h"
#include "engine/preferences.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "games/trap_platformer/in_game_ui.h"
#include "games/trap_platformer/input_collector.h"
#include "games/trap_platformer/level_loader.h"
#include "net/network_runner.h"
#include "tests/games/trap_platformer/platformer_fixture.h"

namespace platformertest {
namespace {

class PlatformerGameTest : public PlatformerFixture {};

TEST_F(PlatformerGameTest, SkipVotesAreKeptBySenderAndGoWithALeavingPlayer) {
  StartPlatformer(3);
  RoomPeer& host = HostPeer();
  RoomPeer& c1 = *peers_[1];
  RoomPeer& c2 = *peers_[2];
  auto voters = [&] { return host.In([&] { return Logic(host).SkipVoters(); }); };
  auto vote = [&](RoomPeer& from, net::PlayerRef forWhom) {
    from.In([&] { Logic(from).RPC_RequestSkipLevel(forWhom); });
    Frames(20);
  };
  // For another player, for nobody known, for a negative index: nothing changes.
  vote(c1, c2.Me());
  vote(c1, net::PlayerRef::FromIndex(42));
  vote(c1, net::PlayerRef::FromIndex(-3));
  EXPECT_TRUE(voters().empty());
  // Its own vote counts once, and every peer sees the set.
  vote(c1, c1.Me());
  vote(c1, c1.Me());
  EXPECT_EQ(voters(), (std::set<net::PlayerRef>{c1.Me()}));
  EXPECT_TRUE(StepUntil([&] {
    return c2.In([&] {
      const auto& v = Logic(c2).levelSkipVotes;
      return std::count(v.begin(), v.end(), true) == 1;
    });
  }));
  // A voter who leaves takes the vote along; the level goes on.
  Leave(c1);
  EXPECT_TRUE(StepUntil([&] { return voters().empty(); }));
  EXPECT_EQ(Gc(host)->currentGameState, zz::GameState::Game);
  // The skip panel shows the two who stayed.
  Frames(10);
  for (RoomPeer* p : {&host, &c2}) {
    int shown = 0;
    for (auto* card : Gc(*p)->inGameUI->skipLevelPlayerCards)
      shown += card->GetObject().ActiveSelf();
    EXPECT_EQ(shown, 2) << (p == &host ? "host" : "client");
  }
  // Everyone left voting skips the level.
  vote(host, host.Me());
  EXPECT_EQ(Gc(host)->currentGameState, zz::GameState::Game);
  vote(c2, c2.Me());
  EXPECT_TRUE(StepUntil([&] { return Gc(host)->currentGameState == zz::GameState::End; }, 3));
}

TEST_F(PlatformerGameTest, WhenTheOneWhoHasNotVotedLeavesTheLevelIsSkipped) {
  StartPlatformer(3);
  RoomPeer& host = HostPeer();
  RoomPeer& c1 = *peers_[1];
  RoomPeer& c2 = *peers_[2];
  for (RoomPeer* p : {&host, &c1}) p->In([&] { Logic(*p).RPC_RequestSkipLevel(p->Me()); });
  Frames(20);
  EXPECT_EQ(Gc(host)->currentGameState, zz::GameState::Game);
  Leave(c2);
  EXPECT_TRUE(StepUntil([&] { return Gc(host)->currentGameState == zz::GameState::End; }, 3));
}

TEST_F(PlatformerGameTest, HostAndClientFinishLevelsFromTheirTracks) {
  StartPlatformer(2);
  for (auto& p : peers_) {
    std::string error;
    ASSERT_TRUE(zz::SetInputTracks(*p->app, engine::AssetPath("trap_platformer/tracks"), &error))
        << error;
  }
  RoomPeer& host = HostPeer();
  RoomPeer& client = *peers_[1];
  auto finished = [&](RoomPeer& p, RoomPeer& who) {
    return p.EventCount("report platformer finished " + std::to_string(who.Me().PlayerId()));
  };
  // The first level, and the box levels, where the second player must find the box in use.
  struct Case {
    int theme, level;
  };
  const Case cases[] = {{0, 0}, {0, 5}, {1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.theme) + " " + std::to_string(c.level));
    for (auto& p : peers_) p->events.clear();
    // The level from its start, with the tracks in use from its first tick.
    host.In([&] {
      host.Lobby()->currentSelectedThemeIndex = c.theme;
      host.Lobby()->currentSelectedLevelIndex = c.level;
      Gc(host)->LoadNewLevel(c.theme, c.level);
    });
    ASSERT_TRUE(StepUntil([&] { return Gc(host)->currentGameState == zz::GameState::Game; }));
    ASSERT_TRUE(WaitLevelReady(2));
    // Both finish (a life lost on the way plays the track again from the spawn) and every
    // peer sees the level's end page.
    for (RoomPeer* p : {&host, &client})
      EXPECT_TRUE(StepUntil(
          [&] {
            return finished(*p, host) == 1 && finished(*p, client) == 1 &&
                   Gc(*p)->currentGameState == zz::GameState::End;
          },
          60))
          << p->events.back();
    EXPECT_EQ(host.EventCount("report platformer completed level " + std::to_string(c.level)), 1u);
    // Every peer stores the theme's progress, and clients simulate the characters always.
    for (RoomPeer* p : {&host, &client}) {
      EXPECT_GE(p->app->Prefs().GetInt("PP_Theme_" + std::to_string(c.theme), 0), c.level + 1);
      EXPECT_EQ(p->runner->ClientPhysics, net::ClientPhysicsSimulation::SimulateAlways);
    }
  }
}

TEST(PlatformerLevelValidator, RefusesBrokenLevelsNamingFileAndFault) {
  const std::string head =
      R"("id": "x", "name": "X", "bounds": {"center": [0, 5, 0], "size": [16, 12, 4]},)";
  const std::string good =
      R"("spawn": [-6, 0.05, 0], "end": {"position": [5, 8, 0], "size": [1, 1, 2]},)";
  struct Case {
    std::string text;
    std::string fault;
  };
  const Case cases[] = {
      {"not json", ""},
      {"{" + head + R"("spawn": [-60, 0, 0], "end": {"position": [5, 8, 0], "size": [1, 1, 2]},
         "objects": []})",
       "spawn"},
      {"{" + head + good + R"("objects": [{"type": "portal", "id": "a", "pair": "p",
         "position": [0, 1]}]})",
       "portal"},
      {"{" + head + good + R"("objects": [{"type": "trigger_area", "id": "t",
         "position": [0, 1], "size": [1, 1, 2],
         "onTriggered": [{"target": "nobody", "call": "StartMovement"}]}]})",
       "nobody"},
      {"{" + head + good + R"("objects": [{"type": "block", "id": "b", "position": [0, 0],
         "size": [1, 1, 2]}, {"type": "block", "id": "b", "position": [2, 0],
         "size": [1, 1, 2]}]})",
       "b"},
      {"{" + head + good + R"("objects": [{"type": "saw", "id": "s", "position": [0, 2],
         "radius": 0.5, "path": {"kind": "waypoints", "points": []}}]})",
       "s"},
      {"{" + head + good + R"("objects": [{"type": "volcano", "id": "v", "position": [0, 0]}]})",
       "volcano"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    zz::LevelLoadResult r = zz::ParseLevel(c.text, "levels/broken.json");
    EXPECT_FALSE(r.level);
    EXPECT_EQ(r.error.rfind("levels/broken.json: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.fault), std::string::npos) << r.error;
  }
  // The same frame with nothing wrong loads.
  zz::LevelLoadResult ok = zz::ParseLevel("{" + head + good + R"("objects": []})", "ok.json");
  EXPECT_TRUE(ok.level) << ok.error;
}

}  // namespace
}  // namespace platformertest

namespace platformertest {
namespace {

TEST(PlatformerFlow, WhatComesAfterALevel) {
  using K = game::AfterLevelStep::Kind;
  struct Case {
    int level, templates, catalogue;
    K kind;
    int selected;
  };
  const Case cases[] = {
      {0, 6, 12, K::NextLevel, 1},
      {4, 6, 12, K::NextLevel, 5},
      // The last level built ends the theme at the popup, back at its first level.
      {5, 6, 12, K::PopUpAtEnd, 0},
      // The popup offers fewer levels than are built: the popup at the next one.
      {2, 6, 3, K::PopUpAtLevelSelection, 3},
      {0, 1, 12, K::PopUpAtEnd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " of " + std::to_string(c.templates));
    const game::AfterLevelStep step = game::NextStepAfterLevel(c.level, c.templates, c.catalogue);
    EXPECT_EQ(step.kind, c.kind);
    EXPECT_EQ(step.selectedLevel, c.selected);
  }
}

TEST(PlatformerCatalogue, OffersTheThemesAndLevelsThatShip) {
  const zz::LevelLibrary shipped = zz::LoadLevelLibrary(engine::AssetPath(zz::kGameKey));
  ASSERT_TRUE(shipped.errors.empty()) << shipped.errors.front();
  const auto catalogue = game::MakeGameCatalogue();
  const game::GameData& entry = *catalogue[static_cast<size_t>(game::GameIndexOfKey(zz::kGameKey))];
  ASSERT_EQ(entry.GameThemes.size(), shipped.themes.size());
  for (size_t t = 0; t < shipped.themes.size(); ++t) {
    SCOPED_TRACE(shipped.themes[t].name);
    EXPECT_EQ(entry.GameThemes[t].themeName, shipped.themes[t].name);
    // The settings popup offers exactly the levels the game can build.
    EXPECT_EQ(entry.GameThemes[t].levelCount, static_cast<int>(shipped.themes[t].levels.size()));
  }
}

}  // namespace
}  // namespace platformertest

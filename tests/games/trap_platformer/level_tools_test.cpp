// The level objects a player meets, in small levels of their own: jump pads, portal pairs,
// moving platforms and trigger areas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/trap_platformer/jump_pad.h"
#include "games/trap_platformer/saw.h"
#include "games/trap_platformer/trigger_area.h"
#include "tests/games/trap_platformer/platformer_fixture.h"

namespace platformertest {
namespace {

// Every level here stands on one long floor.
const std::string kFloor =
    R"({"type": "block", "id": "floor", "position": [0, -0.5], "size": [40, 1, 2]})";

class LevelToolsTest : public PlatformerFixture {
 protected:
  void Play(const std::string& objects, float spawnX = -6, int players = 1) {
    PlayEach({objects}, spawnX, players);
  }
  // One level for each of `objects`; the first is played.
  void PlayEach(const std::vector<std::string>& objects, float spawnX = -6, int players = 1) {
    std::vector<std::string> texts;
    for (const std::string& o : objects)
      texts.push_back(TestLevel("test_" + std::to_string(texts.size()),
                                kFloor + (o.empty() ? "" : ", " + o), spawnX));
    UseLevels(texts);
    StartPlatformer(players);
  }
  // Plays level `index` of those given to PlayEach.
  void Load(int index, int players = 1) {
    if (index == 0) return;
    RoomPeer& host = HostPeer();
    host.In([&] { Gc(host)->LoadNewLevel(0, index); });
    ASSERT_TRUE(StepUntil([&] {
      for (auto& p : peers_)
        if (LevelId(*p) != "test_" + std::to_string(index)) return false;
      return true;
    }));
    ASSERT_TRUE(WaitLevelReady(players));
  }
  zz::PlayerController& Me() { return *Mine(HostPeer()); }
  glm::vec3 At() { return Me().GetTransform().Position(); }
  void Tick(bool left, bool right, bool jump) {
    Keys(HostPeer(), left, right, jump);
    Frame();
  }
  int32_t HostTick() { return HostPeer().runner->Tick(); }
};

TEST_F(LevelToolsTest, AJumpPadThrowsThePlayerByItsForce) {
  struct Case {
    float force;
    float height;  // force squared over twice the character's gravity (4 g)
  };
  const Case cases[] = {{20, 400 / (2 * 39.24f)}, {25, 625 / (2 * 39.24f)}};
  std::vector<std::string> levels;
  for (const Case& c : cases)
    levels.push_back(R"({"type": "jump_pad", "id": "pad", "position": [-3, 0], "jumpForce": )" +
                     std::to_string(c.force) + "}");
  PlayEach(levels);
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.force);
    Load(static_cast<int>(n));
    RoomPeer& host = HostPeer();
    const int sounds = host.Played(game::Audio::SoundType::PP_JumpPad);
    float top = 0;
    for (int i = 0; i < 90; ++i) {
      // Running over the pad, then a press in the air (before the top) that must not jump.
      Tick(false, true, i == 50);
      top = std::max(top, At().y);
    }
    EXPECT_NEAR(top, c.height, c.height * 0.15f);
    EXPECT_EQ(host.Played(game::Audio::SoundType::PP_JumpPad) - sounds, 1);
  }
}

TEST_F(LevelToolsTest, PortalsHideForSevenTicksAndIgnoreThePlayerForThirty) {
  // The player walks into portal a's first end, waits hidden and frozen, stands on the far end
  // and is sent back each time the pair's cooldown ends.
  Play(R"({"type": "portal", "id": "a1", "pair": "a", "position": [-6, 0]},
          {"type": "portal", "id": "a2", "pair": "a", "position": [4, 0]})",
       -8);
  std::vector<int32_t> travels;
  // Ticks on which the player was hidden, one run of them per travel.
  std::vector<int> hidden;
  float x = At().x;
  bool wasHidden = false;
  for (int i = 0; i < 120 && travels.size() < 3; ++i) {
    const int32_t tick = HostTick();
    Tick(false, travels.empty(), false);
    ASSERT_EQ(HostTick(), tick + 1) << "a frame is one tick here";
    zz::PlayerController& me = Me();
    if (std::abs(At().x - x) > 3) travels.push_back(HostTick());
    x = At().x;
    if (!me.canMove && !wasHidden) hidden.push_back(0);
    if (!me.canMove) ++hidden.back();
    wasHidden = !me.canMove;
    EXPECT_EQ(me.modelTransform->Owner().ActiveSelf(), me.canMove);
  }
  ASSERT_EQ(travels.size(), 3u);
  EXPECT_EQ(travels[1] - travels[0], 30);
  EXPECT_EQ(travels[2] - travels[1], 30);
  ASSERT_GE(hidden.size(), 2u);
  EXPECT_EQ(hidden[0], 7);
  EXPECT_EQ(hidden[1], 7);
}

TEST_F(LevelToolsTest, AnotherPortalPairWorksAtOnce) {
  Play(R"({"type": "portal", "id": "a1", "pair": "a", "position": [-6, 0]},
          {"type": "portal", "id": "a2", "pair": "a", "position": [2, 0]},
          {"type": "portal", "id": "b1", "pair": "b", "position": [3.6, 0]},
          {"type": "portal", "id": "b2", "pair": "b", "position": [-2, 0]})",
       -8);
  std::vector<std::pair<int32_t, float>> travels;
  float x = At().x;
  for (int i = 0; i < 60 && travels.size() < 2; ++i) {
    Tick(false, true, false);
    if (std::abs(At().x - x) > 1) travels.push_back({HostTick(), At().x});
    x = At().x;
  }
  ASSERT_EQ(travels.size(), 2u);
  EXPECT_NEAR(travels[0].second, 2, 0.05f);
  EXPECT_NEAR(travels[1].second, -2, 0.05f);
  EXPECT_LT(travels[1].first - travels[0].first, 30);
}

TEST_F(LevelToolsTest, AMovingPlatformGoesBackAndForthPausingOneTickAtEachEnd) {
  Play(R"({"type": "moving_platform", "id": "p", "position": [0, 3], "size": [3, 0.5, 2],
           "moveDistance": 2, "moveSpeed": 2})");
  engine::SceneObject* platform = Find(HostPeer(), "Platform_p");
  ASSERT_TRUE(platform);
  std::vector<float> xs;
  for (int i = 0; i < 260; ++i) {
    Frame();
    xs.push_back(platform->GetTransform().Position().x);
  }
  int stillTicks = 0, turns = 0;
  for (size_t i = 1; i < xs.size(); ++i) {
    EXPECT_GE(xs[i], -1e-3f);
    EXPECT_LE(xs[i], 2 + 1e-3f);
    const float step = xs[i] - xs[i - 1];
    if (std::abs(step) < 1e-5f) {
      ++stillTicks;
      EXPECT_TRUE(xs[i] < 0.01f || xs[i] > 1.99f) << "stood still at " << xs[i];
    } else {
      EXPECT_NEAR(std::abs(step), 2.0f / 60, 1e-3f);
      if (i > 1 && (step > 0) != (xs[i - 1] - xs[i - 2] > 0) &&
          std::abs(xs[i - 1] - xs[i - 2]) > 1e-5f)
        ++turns;
    }
  }
  // 1 s a way: turns at 1 s, 2 s, 3 s and 4 s, one still tick each.
  EXPECT_EQ(stillTicks, 4);
  EXPECT_EQ(turns, 0) << "turned without a still tick";
}

TEST_F(LevelToolsTest, ATriggerAreaFiresOnceOrAgainAfterItsReset) {
  struct Case {
    bool reset;
    int triggered, resets;
  };
  // A player standing inside for 2.5 s: once, or at 0, 1 and 2 s with a 1 s reset.
  const Case cases[] = {{false, 1, 0}, {true, 3, 2}};
  std::vector<std::string> levels;
  for (size_t n = 0; n < std::size(cases); ++n) {
    const std::string id = std::to_string(n);
    levels.push_back(R"({"type": "trigger_area", "id": "t)" + id +
                     R"(", "position": [0, 1], "size": [2, 2, 2], "resetTime": 1,
           "resetAfterTrigger": )" +
                     (cases[n].reset ? "true" : "false") + R"(,
           "onTriggered": [{"target": "s)" +
                     id + R"(", "call": "StartMovement"}]},
         {"type": "saw", "id": "s)" +
                     id + R"(", "position": [-4, 6], "waitForTrigger": true,
          "path": {"kind": "straight", "direction": [1, 0], "distance": 4}})");
  }
  PlayEach(levels, -6, 2);
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.reset);
    Load(static_cast<int>(n), 2);
    const std::string trigger = "Trigger_t" + std::to_string(n), saw = "Saw_s" + std::to_string(n);
    // Both characters step in on the same tick.
    std::vector<int> triggered(peers_.size()), resets(peers_.size());
    for (size_t i = 0; i < peers_.size(); ++i) {
      ASSERT_TRUE(Find(*peers_[i], trigger)) << i;
      ASSERT_TRUE(Find(*peers_[i], saw)) << i;
      auto* area = Find(*peers_[i], trigger)->GetComponent<zz::TriggerArea>();
      area->OnTriggered.Add([&triggered, i] { ++triggered[i]; });
      area->OnReset.Add([&resets, i] { ++resets[i]; });
      EXPECT_FALSE(Find(*peers_[i], saw)->GetComponent<zz::Saw>()->IsMoving());
    }
    RoomPeer& host = HostPeer();
    for (zz::PlayerController* player : Logic(host).spawnedPlayers)
      player->TeleportTo({0, 0.05f, 0});
    Frames(150);
    for (size_t i = 0; i < peers_.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(triggered[i], c.triggered);
      EXPECT_EQ(resets[i], c.resets);
      // Its designer event started the saw.
      EXPECT_TRUE(Find(*peers_[i], saw)->GetComponent<zz::Saw>()->IsMoving());
    }
  }
}

}  // namespace
}  // namespace platformertest

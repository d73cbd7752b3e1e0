/*
 * Checks the countdown text, the index and loop functions over containers, and the name label that
 * hangs above a player. The timer cases attach the component to an object in a fresh app and read
 * the outcome from a text label, while the container cases are plain static calls. The name label
 * cases share a fixture that wires up the canvas and text, then configure the display. Text, scale
 * and colour are read straight after configuring, but position and facing are read after a frame
 * has been stepped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/room/game_timer_manager.h"
#include "core/room/player_nick_name_display.h"
#include "core/room/sequence_util.h"
#include "engine/app.h"
#include "engine/text_label.h"

namespace {

using game::GameTimerManager;
using game::Helpers::Sequences::SequenceUtil;

TEST(GameTimerManagerTest, FormatsRoundedUpMinutesAndSeconds) {
  struct Case {
    std::optional<float> seconds;
    const char* text;
  };
  const Case cases[] = {
      {61.2f, "1:02"}, {0.4f, "0:01"},  {-5.0f, "0:00"},   {std::nullopt, "--:--"}, {0.0f, "0:00"},
      {59.0f, "0:59"}, {60.0f, "1:00"}, {599.5f, "10:00"}, {3600.0f, "60:00"},
  };
  engine::App app;
  auto& timer = app.CreateObject("timer").AddComponent<GameTimerManager>();
  auto& label = app.CreateObject("label").AddComponent<engine::TextLabel>();
  timer.timerText = &label;
  for (const Case& c : cases) {
    timer.UpdateTimer(c.seconds);
    EXPECT_EQ(label.text, c.text) << (c.seconds ? std::to_string(*c.seconds) : "none");
  }
}

TEST(GameTimerManagerTest, WithoutLabelNothingIsWritten) {
  engine::App app;
  auto& timer = app.CreateObject("timer").AddComponent<GameTimerManager>();
  timer.UpdateTimer(12.0f);  // no label: must not crash
  EXPECT_EQ(GameTimerManager::FormatTimer(12.0f), "0:12");
}

TEST(SequenceUtilTest, FirstIndex) {
  const std::vector<int> values{4, 7, 9, 7};
  EXPECT_EQ(SequenceUtil::FirstIndex(values, 7), 1);  // present twice: the first
  EXPECT_EQ(SequenceUtil::FirstIndex(values, 4), 0);
  EXPECT_EQ(SequenceUtil::FirstIndex(values, 5), -1);
  EXPECT_EQ(SequenceUtil::FirstIndex(std::vector<int>{}, 5), -1);
  // A list has no random access, so the search has to walk its input from front to back and count
  // as it goes.
  const std::list<std::string> names{"amy", "bob"};
  EXPECT_EQ(SequenceUtil::FirstIndex(names, std::string("bob")), 1);
}

// An exception from the element comparison must not escape; it ends the search with the same -1 as
// "not found". Looking for 3 throws at the second element, before the match is reached, while
// looking for 1 stops at the first element and never compares the second. The operator tests its
// left operand, so this also relies on the element standing to the left of the wanted value.
TEST(SequenceUtilTest, FirstIndexFailureGivesMinusOne) {
  struct Throwing {
    int v;
    bool operator==(const Throwing& o) const {
      if (v == 2) throw std::runtime_error("bad compare");
      return v == o.v;
    }
  };
  std::vector<Throwing> values{{1}, {2}, {3}};
  EXPECT_EQ(SequenceUtil::FirstIndex(values, Throwing{3}), -1);
  EXPECT_EQ(SequenceUtil::FirstIndex(values, Throwing{1}), 0);
}

TEST(SequenceUtilTest, ForEachInOrderWithAndWithoutPosition) {
  std::vector<std::string> items{"a", "b", "c"};
  std::string seen;
  SequenceUtil::ForEach(items, [&](const std::string& s) { seen += s; });
  EXPECT_EQ(seen, "abc");
  std::vector<int> positions;
  // A callback with two parameters also receives the zero-based position. The text is appended to
  // what the first pass left behind, hence the doubled result.
  SequenceUtil::ForEach(items, [&](const std::string& s, int i) {
    positions.push_back(i);
    seen += s;
  });
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(seen, "abcabc");
}

// Members are initialised from top to bottom, so the app and its scope must stay ahead of the
// objects, and an object ahead of the components added to it.
struct NickLabelFixture : ::testing::Test {
  engine::App app;
  engine::App::Scope scope{app};
  engine::SceneObject& labelObject = app.CreateObject("label");
  engine::SceneObject& canvasObject = labelObject.CreateChild("canvas");
  engine::SceneObject& target = app.CreateObject("target");
  engine::SceneObject& camera = app.CreateObject("camera");
  engine::TextLabel& text = canvasObject.AddComponent<engine::TextLabel>();
  game::PlayerNickNameDisplay& display = labelObject.AddComponent<game::PlayerNickNameDisplay>();

  NickLabelFixture() {
    display.canvas = &canvasObject.GetTransform();
    display.nickText = &text;
  }
};

// The label belongs at target plus offset: (1, 0, 2) + (0, 2, 0) = (1, 2, 2). The camera shares
// that x and height, so the canvas has to look straight along negative z.
TEST_F(NickLabelFixture, FollowsTargetAndFacesCamera) {
  target.GetTransform().localPosition = {1, 0, 2};
  camera.GetTransform().localPosition = {1, 2, -8};
  display.ConfigNickNameDisplay("amy", &target.GetTransform(), true, &camera.GetTransform(),
                                {0, 2, 0}, {0, 0, 0}, false);
  EXPECT_EQ(text.text, "amy");
  EXPECT_EQ(labelObject.GetTransform().localScale, glm::vec3(1.0f));  // zero scale -> one
  app.Step(0.016);
  glm::vec3 pos = labelObject.GetTransform().Position();
  EXPECT_NEAR(pos.x, 1.0f, 1e-5f);
  EXPECT_NEAR(pos.y, 2.0f, 1e-5f);
  EXPECT_NEAR(pos.z, 2.0f, 1e-5f);
  glm::vec3 toCamera = glm::normalize(camera.GetTransform().Position() - pos);
  glm::vec3 forward = canvasObject.GetTransform().Forward();
  // The dot product of two unit vectors is 1 when they point the same way, so a canvas turned away
  // from the camera would give -1 and fail.
  EXPECT_NEAR(glm::dot(forward, toCamera), 1.0f, 1e-4f);

  display.SetNickName("bob");
  EXPECT_EQ(text.text, "bob");
}

// With no target the offset of (0, 1, 0) is not applied either, and the label stays where it was
// put. With looking turned off, the earlier turn of one radian is replaced by the upright
// rotation.
TEST_F(NickLabelFixture, NoTargetStaysAndNoLookIsUpright) {
  labelObject.GetTransform().localPosition = {3, 4, 5};
  labelObject.GetTransform().localRotation = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  display.ConfigNickNameDisplay("amy", nullptr, false, nullptr, {0, 1, 0}, {2, 2, 2}, false);
  EXPECT_EQ(labelObject.GetTransform().localScale, glm::vec3(2.0f));
  app.Step(0.016);
  EXPECT_EQ(labelObject.GetTransform().Position(), glm::vec3(3, 4, 5));
  glm::quat r = labelObject.GetTransform().Rotation();
  // A quaternion and its negative describe the same rotation, so the sign of w does not matter.
  EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-6f);
}

// The colour comes from a callable registered for the app. A label configured as the user's own
// before that stays white, and so does another player's label afterwards.
TEST_F(NickLabelFixture, OwnNameTakesThePlayerTextColour) {
  const glm::vec4 gold{1.0f, 0.8f, 0.1f, 1.0f};
  display.ConfigNickNameDisplay("amy", nullptr, false, nullptr, {}, {1, 1, 1}, true);
  EXPECT_EQ(text.color, glm::vec4(1.0f));  // no colour source yet
  game::PlayerNickNameDisplay::SetPlayerTextColorSource(app, [gold] { return gold; });
  display.ConfigNickNameDisplay("bob", nullptr, false, nullptr, {}, {1, 1, 1}, false);
  EXPECT_EQ(text.color, glm::vec4(1.0f));
  display.ConfigNickNameDisplay("amy", nullptr, false, nullptr, {}, {1, 1, 1}, true);
  EXPECT_EQ(text.color, gold);
}

}  // namespace

// The quiz's rules that need no room: ranking and points, the keypad's key rules, the bots'
// near answers, what the host's Continue does after a level, and the joystick avatar's stick.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/room/level_progress.h"
#include "engine/random.h"
#include "games/closest_answer/answer_ranking.h"
#include "games/closest_answer/joystick_player_controller.h"
#include "games/closest_answer/near_answer.h"
#include "games/closest_answer/numpad_input.h"

namespace game::ClosestAnswer {
namespace {

// Runs pure rule code on tables of literal cases and compares the outcome with values worked out
// beforehand; no network or room is set up. Ranked results are first flattened into one string, so
// order, rank and points are checked together, while the keypad cases replay a string of key
// characters on a fresh input object. The bot cases rely on seeded random generators, so each run
// draws the same numbers and a second generator with the same seed can predict a draw. The
// remaining cases feed level counts, stick positions and input vectors straight into the functions
// that decide on them.
net::PlayerRef P(int id) {
  return net::PlayerRef(id);
}

// Gives "player:rank/points" per result, separated by spaces and in the order received. A wrong
// position therefore fails the comparison even when each rank is right. An empty list gives an
// empty string.
std::string Describe(const std::vector<AnswerResult>& results) {
  std::string out;
  for (const AnswerResult& r : results) {
    if (!out.empty()) out += ' ';
    out += std::to_string(r.player.PlayerId());
    out += ':';
    out += std::to_string(r.rank);
    out += '/';
    out += std::to_string(r.points);
  }
  return out;
}

// Distance is absolute: 110 and 90 are both 10 away from 100, so arrival 0 beats arrival 1, and
// with equal arrivals player 3 beats player 7. A negative answer means none was given and yields
// rank -1 with no points; such players keep their input order, so 4 stays ahead of 3. NaN has to
// join that group, because it compares false with every number and could not be sorted by
// distance.
TEST(AnswerRanking, RanksByDistanceThenArrivalAndPutsMissingAnswersLast) {
  const struct {
    const char* name;
    std::vector<SubmittedAnswer> answers;
    float correct;
    const char* expected;  // player:rank/points in the order the host sends them
  } cases[] = {
      {"exact beats wrong", {{P(1), 90, 0}, {P(2), 100, 1}}, 100, "2:1/1 1:2/0"},
      {"a tie goes to the earlier arrival", {{P(1), 110, 1}, {P(2), 90, 0}}, 100, "2:1/1 1:2/0"},
      {"a tie without arrivals goes to the lower id",
       {{P(7), 110, INT32_MAX}, {P(3), 90, INT32_MAX}},
       100,
       "3:1/1 7:2/0"},
      {"nobody answered", {{P(1), -1, INT32_MAX}, {P(2), -1, INT32_MAX}}, 5, "1:-1/0 2:-1/0"},
      {"missing answers follow the ranked ones in their order",
       {{P(4), -1, INT32_MAX}, {P(1), 3, 2}, {P(2), 5, 1}, {P(3), -1, INT32_MAX}},
       5,
       "2:1/1 1:2/0 4:-1/0 3:-1/0"},
      {"zero is an answer", {{P(1), 0, 0}, {P(2), 9, 1}}, 1, "1:1/1 2:2/0"},
      {"a not-a-number answer counts as none",
       {{P(1), std::numeric_limits<float>::quiet_NaN(), 0}, {P(2), 9, 1}},
       1,
       "2:1/1 1:-1/0"},
      {"eight seats",
       {{P(1), 1, 7},
        {P(2), 2, 6},
        {P(3), 3, 5},
        {P(4), 4, 4},
        {P(5), 5, 3},
        {P(6), 6, 2},
        {P(7), 7, 1},
        {P(8), 8, 0}},
       8,
       "8:1/1 7:2/0 6:3/0 5:4/0 4:5/0 3:6/0 2:7/0 1:8/0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(RankAnswers(c.answers, c.correct)), c.expected) << c.name;
}

// Rank -1 is what a player without an answer gets, so it must earn nothing, just like second place
// and lower. Zero is the lowest acceptable answer; negative and non-finite values are refused.
TEST(AnswerRanking, PointsAndAcceptableAnswers) {
  EXPECT_EQ(PointsForRank(1), 1);
  for (int rank : {-1, 0, 2, 5, 6, 100}) EXPECT_EQ(PointsForRank(rank), 0) << rank;
  for (float v : {0.0f, 1.0f, 1e30f}) EXPECT_TRUE(IsAcceptableAnswer(v)) << v;
  for (float v : {-0.5f, -1.0f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()})
    EXPECT_FALSE(IsAcceptableAnswer(v)) << v;
}

// Keys: digits, '.' for the point, '<' for delete, '=' for submit.
TEST(NumpadInput, KeyRules) {
  // The text holds at most 10 characters and two decimals, except that a point may still follow
  // ten digits. So "12345678.12" stops at "12345678.1", which is 10 characters, while
  // "1234567890." reaches 11 and then refuses the 5. A leading zero is replaced by the next digit,
  // and a lone point becomes "0.", which cannot be submitted although "5." and "0.0" can.
  const struct {
    const char* keys;
    const char* text;
    bool canSubmit;
  } cases[] = {
      {"00", "0", true},
      {"07", "7", true},
      {".", "0.", false},
      {"..", "0.", false},
      {"1234", "1234", true},
      {"12.34", "12.34", true},
      {"12.345", "12.34", true},
      {"12.3<4", "12.4", true},
      {"1234567890", "1234567890", true},
      {"12345678901", "1234567890", true},
      {"1234567890.", "1234567890.", true},
      {"1234567890.5", "1234567890.", true},
      {"123456789.12", "123456789.", true},
      {"12345678.12", "12345678.1", true},
      {"0.0", "0.0", true},
      {"5.", "5.", true},
      {"<", "", false},
      {"12<<<", "", false},
      {"0.<<7", "7", true},
      {"12=34<.", "12", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    NumpadInput input;
    for (const char* k = c.keys; *k; ++k) {
      if (*k == '.')
        input.PressDot();
      else if (*k == '<')
        input.PressBackspace();
      else if (*k == '=')
        input.Submit();
      else
        input.PressDigit(*k - '0');
    }
    EXPECT_EQ(input.Text(), c.text);
    // Folds the lock into the expected flag: "12=34<." still shows a valid "12", but expects false
    // because it was already sent.
    EXPECT_EQ(input.CanSubmit() && !input.IsSubmitted(), c.canSubmit);
  }
}

TEST(NumpadInput, SubmitSendsOnceAndLocksEveryKeyUntilReset) {
  const struct {
    const char* text;
    std::optional<float> value;
  } cases[] = {{"0", 0}, {"0.0", 0}, {"5.", 5}, {"1234.5", 1234.5f}, {"0.", {}}, {"", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NumpadInput input;
    for (const char* k = c.text; *k; ++k) *k == '.' ? input.PressDot() : input.PressDigit(*k - '0');
    std::optional<float> sent = input.Submit();
    // Must be an ASSERT, since the value comparison below dereferences both optionals.
    ASSERT_EQ(sent.has_value(), c.value.has_value());
    if (!sent) continue;
    EXPECT_EQ(*sent, *c.value);
    EXPECT_TRUE(input.IsSubmitted());
    EXPECT_FALSE(input.Submit());
    EXPECT_FALSE(input.PressDigit(1));
    EXPECT_FALSE(input.PressDot());
    EXPECT_FALSE(input.PressBackspace());
    EXPECT_EQ(input.Text(), c.text);
    input.Reset();
    EXPECT_EQ(input.Text(), "");
    EXPECT_TRUE(input.PressDigit(1));
  }
  // Delete on an empty text is still a key press.
  NumpadInput empty;
  // The return value tells whether the key was accepted, not whether the text changed.
  EXPECT_TRUE(empty.PressBackspace());
  EXPECT_FALSE(empty.PressDigit(10));
}

// The upper bounds for 1000 and 8848 are twice the correct answer plus 6, giving 2006 and 17702;
// those for 0 and 3.5 are slightly looser than that.
TEST(NearAnswer, BotsAnswerWholeNumbersNearTheTruthAndNeverBelowZero) {
  const struct {
    float correct;
    float low, high;
  } cases[] = {{0, 0, 7}, {1000, 0, 2006}, {8848, 0, 17702}, {3.5f, 0, 13.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.correct);
    engine::Random random(7);
    bool below = false;
    bool above = false;
    for (int i = 0; i < 2000; ++i) {
      const float a = BotAnswer(c.correct, random, {});
      EXPECT_GE(a, c.low);
      EXPECT_LE(a, c.high);
      EXPECT_EQ(a, std::round(a));
      below |= a < c.correct;
      above |= a > c.correct;
    }
    EXPECT_TRUE(above);
    // With a correct answer of 0, nothing can fall below it because answers are never negative, so
    // only positive cases must show both sides.
    if (c.correct > 0) {
      EXPECT_TRUE(below);
    }
  }
}

TEST(NearAnswer, DrawsRelativeErrorJitterAndSideInThatOrder) {
  // With r = 0.5, j = 2 and s >= 0.5: 10 + 10 * 0.5 + 2; with s < 0.5 the offset is negated.
  const NearAnswerRanges fixed{{0.5f, 0.5f}, {2, 2}};
  engine::Random random(1);
  engine::Random mirror(1);
  for (int i = 0; i < 20; ++i) {
    const float a = GenerateNearAnswer(10, random, fixed);
    // Each answer here consumes a single draw, the one for the side, so one draw from the twin
    // generator keeps both in step. If equal bounds did consume a draw, the two would drift apart
    // and the predicted side would be wrong.
    const bool plus = mirror.Range(0.0f, 1.0f) >= 0.5f;  // equal bounds draw nothing
    EXPECT_EQ(a, plus ? 17.0f : 3.0f);
  }
  // Rounded to one decimal place, halves to even.
  const NearAnswerRanges tenth{{0, 0}, {0.25f, 0.25f}};
  engine::Random r2(3);
  for (int i = 0; i < 10; ++i) {
    // 1 + 0.25 = 1.25 goes down to 1.2 and 1 - 0.25 = 0.75 goes up to 0.8, each to the even tenth.
    const float a = GenerateNearAnswer(1, r2, tenth);
    EXPECT_TRUE(a == 1.2f || a == 0.8f) << a;
  }
  // The same seed gives the same answers.
  engine::Random a(99), b(99);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BotAnswer(250, a, {}), BotAnswer(250, b, {}));
}

// The host's Continue after a level: the room's one next-level rule, with the quiz's bundles
// against the catalogue's level count.
TEST(NextLevelPlan, BundlesAgainstTheCataloguesLevelCount) {
  using K = AfterLevelStep::Kind;
  // Levels count from 0, and the bundle count is tested before the catalogue. After level 2 of 5
  // bundles, level 3 exists as a bundle but not in a catalogue of 3, so the selection pops up with
  // 3; after level 4 the bundles are used up, so the end pop-up wins although the catalogue is
  // exceeded too.
  const struct {
    int selected, bundles, catalogue;
    AfterLevelStep step;
  } cases[] = {
      {0, 5, 5, {K::NextLevel, 1}},
      {3, 5, 5, {K::NextLevel, 4}},
      {4, 5, 5, {K::PopUpAtEnd, 0}},
      {1, 5, 3, {K::NextLevel, 2}},
      {2, 5, 3, {K::PopUpAtLevelSelection, 3}},
      {4, 5, 3, {K::PopUpAtEnd, 0}},
      {2, 3, 10, {K::PopUpAtEnd, 0}},
      {1, 3, 10, {K::NextLevel, 2}},
      {0, 1, 1, {K::PopUpAtEnd, 0}},
  };
  for (const auto& c : cases) {
    const AfterLevelStep got = NextStepAfterLevel(c.selected, c.bundles, c.catalogue);
    EXPECT_EQ(got, c.step) << "level " << c.selected << " of " << c.bundles << " bundles, "
                           << c.catalogue << " in the catalogue";
  }
}

TEST(JoystickAvatar, StickSpeedDeadZoneCameraHeadingAndRefusedInput) {
  // Full speed from half a stick; nothing below the dead zone.
  const struct {
    // The factor is twice the deflection, capped at 1, and the dead zone's edge of 0.15 already
    // moves: 0.15 gives 0.3, while 0.149 gives 0.
    float deflection, factor;
  } speeds[] = {{0, 0}, {0.1f, 0}, {0.149f, 0}, {0.15f, 0.3f}, {0.4f, 0.8f}, {0.5f, 1}, {1, 1}};
  for (const auto& c : speeds)
    EXPECT_FLOAT_EQ(JoystickPlayerController::SpeedFactor(c.deflection), c.factor) << c.deflection;
  // The stick turns with the camera's heading; the vector stays on the ground.
  const struct {
    // Stick y maps to world z at yaw 0. A yaw of 90 degrees turns forward into +x and right into
    // -z, and the length is kept, so half a stick stays 0.5 long.
    glm::vec2 stick;
    float yaw;
    glm::vec3 walk;
  } headings[] = {{{0, 1}, 0, {0, 0, 1}},
                  {{0, 1}, 90, {1, 0, 0}},
                  {{1, 0}, 90, {0, 0, -1}},
                  {{0, 0.5f}, 180, {0, 0, -0.5f}}};
  for (const auto& c : headings) {
    const glm::vec3 v = InputCollector::InputFor(c.stick, c.yaw).JoystickValue;
    EXPECT_NEAR(glm::distance(v, c.walk), 0, 1e-5f) << c.yaw;
  }
  // What an owner may send.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    // The diagonal (1, 0, 1) is about 1.41 long and still passes, so the check must not demand a
    // length of at most 1. A finite but huge component is refused just like NaN or infinity.
    glm::vec3 value;
    bool usable;
  } inputs[] = {{{0, 0, 0}, true},    {{0.7f, 0, -0.7f}, true}, {{1, 0, 1}, true},
                {{nan, 0, 0}, false}, {{0, 0, inf}, false},     {{1e6f, 0, 0}, false}};
  for (const auto& c : inputs) {
    PopularAnswersInputData input;
    input.JoystickValue = c.value;
    EXPECT_EQ(JoystickPlayerController::IsUsableInput(input), c.usable)
        << c.value.x << "," << c.value.z;
  }
}

}  // namespace
}  // namespace game::ClosestAnswer

// The in-game HUD pieces on their own: fixed number texts, the countdown's ticks, the latency
// mark's hysteresis, the live leaderboard's order and texts, and the consent strip.

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/audio.h"
#include "engine/audio_source.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"
#include "ui/hud/continue_by_user_consent.h"
#include "ui/hud/count_down_ui.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/leader_board.h"
#include "ui/hud/network_latency_ui.h"
#include "ui/hud/score_format.h"
#include "ui/lobby/player_picture_ui.h"

namespace game {
namespace {

// Ordinal and ScoreText are compared with literal strings, so a change in rounding, suffix or
// clamping shows up as a changed text.
TEST(ScoreFormat, OrdinalsPercentsAndWholeNumbersIgnoreTheLocale) {
  // 11, 12 and 13 take "th" although they end in 1, 2 and 3, and 111 and 112 show that the last
  // two digits decide this. 21 and 101 are back to the plain last-digit rule.
  const struct {
    int n;
    const char* text;
  } ordinals[] = {{1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {10, "10th"},
                  {11, "11th"}, {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},
                  {23, "23rd"}, {101, "101st"}, {111, "111th"}, {112, "112th"}, {1000, "1000th"}};
  for (const auto& c : ordinals) EXPECT_EQ(Ordinal(c.n), c.text);

  // Percent multiplies by 100 and keeps two decimals, so 0.12345 becomes 12.345 and then 12.35.
  // Meter and Integer cut towards zero: 12.9 gives 12, -3.7 gives -3, and -0.5 gives 0 without a
  // minus sign. 1e20 does not fit an int and is held at 2147483647. NoScore ignores the number and
  // hands back the third argument.
  const struct {
    ScoreType type;
    float score;
    const char* text;
  } scores[] = {
      {ScoreType::Percent, 0.5f, "50.00%"},      {ScoreType::Percent, 0.12345f, "12.35%"},
      {ScoreType::Percent, 0.0f, "0.00%"},       {ScoreType::Percent, 1.0f, "100.00%"},
      {ScoreType::Meter, 12.9f, "12m"},          {ScoreType::Meter, -0.5f, "0m"},
      {ScoreType::Integer, 7.99f, "7"},          {ScoreType::Integer, -3.7f, "-3"},
      {ScoreType::Integer, 1e20f, "2147483647"}, {ScoreType::NoScore, 4.0f, "kept"},
  };
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a decimal comma must not reach the texts
  for (const auto& c : scores)
    EXPECT_EQ(ScoreText(c.type, c.score, "kept"), c.text)
        << static_cast<int>(c.type) << " " << c.score;
  // The locale belongs to the whole process, so it is put back for the tests that run later. The
  // loop uses EXPECT, not ASSERT, so a mismatch still reaches this line.
  std::setlocale(LC_ALL, "C");
  // NaN fails every range comparison and has no defined conversion to int, so it needs an answer
  // of its own.
  EXPECT_EQ(WholeNumberText(std::numeric_limits<float>::quiet_NaN()), "0");
}

// Adds a game manager and an audio service to the app of the UI fixture. Sounds and haptics are
// then checked from the outside, through the audio sources and the platform's call counts, not
// through state of the HUD pieces.
class HudTest : public UiFixture {
 protected:
  HudTest() : gm(app.CreateObject("GameManager").AddComponent<GameManager>()) {
    // Each sound type gets its own clip, pushed in enum order, because Ticks() uses the enum value
    // as an index and tells sounds apart by comparing clips.
    for (int i = 0; i < Audio::kSoundTypeCount; ++i)
      clips.push_back(
          engine::AudioClip::Create('s' + std::to_string(i), 10, 1, std::vector<float>(100000)));
    audio = &app.CreateObject("AudioService")
                 .AddComponent<Audio::AudioService>(clips, Audio::ClipTable{});
  }
  // The pitches of the countdown ticks played so far.
  std::vector<float> Ticks() {
    std::vector<float> pitches;
    // The result follows the order of the pool. The countdown test reads it as the order of play,
    // since it expects the higher pitch at index 3.
    for (auto* s : audio->OneShotPool())
      if (s->Clip() == clips[static_cast<size_t>(Audio::SoundType::CountDown)])
        pitches.push_back(s->Pitch());
    return pitches;
  }
  size_t Haptics(const char* preset) {
    return app.GetPlatform().Haptics().CallCount(std::string("Play ") + preset);
  }
  // The 2 handed to ConfigThis is what the consent test reads back as the avatar index. Score and
  // bot flag are written straight into the record, and tests change the score later the same way.
  InGameUserDataContainer& Record(const std::string& name, float score, bool bot = false) {
    auto& r = app.CreateObject(name).AddComponent<InGameUserDataContainer>();
    r.ConfigThis(name, 2, 0);
    r.score = score;
    r.isAi = bot;
    return r;
  }

  // Tests switch the phase through this, as the latency mark and the leaderboard behave
  // differently outside Game.
  GameManager& gm;
  Audio::ClipTable clips;
  Audio::AudioService* audio = nullptr;
};

TEST_F(HudTest, CountdownShowsWholeSecondsAndTicksOncePerSecond) {
  CountDownUI& ui = CreateCountDown(canvas->GetObject());
  Step();
  EXPECT_EQ(app.Singleton<ICountDownUI>(), &ui);
  ui.ShowUI();
  EXPECT_TRUE(ui.countDownHolder->ActiveSelf());
  // The rows build on each other, as `ticks` is a running total, so their order matters. The text
  // is the time left rounded up: 2.01 shows 3 and 0.4 shows 1, while below zero it stays at 0. A
  // row that leaves the shown number as it was adds no tick, even when the time went up, as from
  // 2.01 to 2.5.
  const struct {
    std::optional<float> left;
    const char* text;
    size_t ticks;  // played so far
  } steps[] = {
      {std::nullopt, "", 0},                                  // no timer yet: no text, no tick
      {2.01f, "3", 1},       {2.5f, "3", 1}, {3.0f, "3", 1},  // one tick per second shown
      {1.2f, "2", 2},        {0.4f, "1", 3}, {0.0f, "0", 4},  // the last one higher
      {-0.5f, "0", 4},
  };
  for (const auto& s : steps) {
    ui.UpdateCountDown(s.left);
    // The -99 only marks the row without a timer in a failure message.
    EXPECT_EQ(ui.countDownText->text, s.text) << s.left.value_or(-99);
    EXPECT_EQ(Ticks().size(), s.ticks) << s.left.value_or(-99);
  }
  std::vector<float> ticks = Ticks();
  // A wrong count must stop the test here, because the lines below index up to 3.
  ASSERT_EQ(ticks.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ticks[i], 0.7f);
  EXPECT_FLOAT_EQ(ticks[3], 1.1f);
  EXPECT_EQ(Haptics("MediumImpact"), 3u);
  EXPECT_EQ(Haptics("LightImpact"), 1u);
  // A new countdown starts afresh; an endless one shows 0.
  ui.ShowUI();
  EXPECT_EQ(ui.countDownText->text, "");
  // Infinity cannot be rounded up into an int, so it needs its own case. The text was just seen to
  // be empty, so this 0 is newly written and not left from the first countdown.
  ui.UpdateCountDown(std::numeric_limits<float>::infinity());
  EXPECT_EQ(ui.countDownText->text, "0");
  ui.HideUI();
  EXPECT_FALSE(ui.countDownHolder->ActiveSelf());
}

TEST(NetworkLatency, StatesFollowTheAverageWithHysteresis) {
  using S = LatencyState;
  const NetworkLatencyUI::Thresholds t;
  // Going up switches at 100 and 150 exactly, coming down only at 140 and 90. An average wandering
  // between 141 and 149 therefore keeps whichever state it had, Medium or High. Medium can be
  // skipped both ways: Hidden at 200 goes to High, and High at 85 goes to Hidden.
  const struct {
    S from;
    int average;
    S to;
  } cases[] = {
      {S::Hidden, 99, S::Hidden}, {S::Hidden, 100, S::Medium}, {S::Hidden, 149, S::Medium},
      {S::Hidden, 150, S::High},  {S::Hidden, 200, S::High},   {S::Medium, 91, S::Medium},
      {S::Medium, 90, S::Hidden}, {S::Medium, 149, S::Medium}, {S::Medium, 150, S::High},
      {S::High, 141, S::High},    {S::High, 140, S::Medium},   {S::High, 120, S::Medium},
      {S::High, 91, S::Medium},   {S::High, 90, S::Hidden},    {S::High, 85, S::Hidden},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NetworkLatencyUI::NextState(c.from, c.average, t), c.to)
        << static_cast<int>(c.from) << " at " << c.average;
}

TEST_F(HudTest, LatencyMarkAveragesTwoSecondsAndShowsNothingWithoutSamples) {
  NetworkLatencyUI& ui = CreateLatencyMark(canvas->GetObject());
  gm.ChangeGameState(GamePhase::Game);
  float now = 0;
  // Seconds of frames with one round-trip time (or none).
  auto run = [&](double seconds, std::optional<int> rtt) {
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one; 0.6 seconds gives 36 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      now += 1.0f / 60;
      ui.Advance(1.0f / 60, now, rtt);
    }
  };
  run(3, 80);
  EXPECT_EQ(ui.State(), LatencyState::Hidden);
  EXPECT_FALSE(ui.latencyUIHolder->ActiveSelf());
  run(3, 200);  // straight from hidden to red
  // Three seconds outlast the two-second window, so the earlier samples of 80 are gone and the
  // average is exactly 200.
  EXPECT_EQ(ui.averageLatency, 200);
  EXPECT_EQ(ui.State(), LatencyState::High);
  EXPECT_TRUE(ui.latencyUIHolder->ActiveSelf());
  for (engine::ui::Image* image : ui.latencyImages) EXPECT_EQ(image->color, ui.highLatencyColor);
  run(3, 120);
  EXPECT_EQ(ui.State(), LatencyState::Medium);
  for (engine::ui::Image* image : ui.latencyImages) EXPECT_EQ(image->color, ui.midLatencyColor);
  // The window mixes old and new samples: a short dip does not hide the mark.
  run(0.6, 40);
  // About 0.6 of the 2 seconds now hold 40 and the rest 120: (1.4 * 120 + 0.6 * 40) / 2 = 96,
  // still above the 90 at which Medium gives way.
  EXPECT_GT(ui.averageLatency, 90);
  EXPECT_EQ(ui.State(), LatencyState::Medium);
  // No samples at all (the host, or no measurement yet): the average empties out.
  run(4, std::nullopt);
  // An empty window reads as 0 and does not keep the last average.
  EXPECT_EQ(ui.averageLatency, 0);
  EXPECT_EQ(ui.State(), LatencyState::Hidden);
  EXPECT_FALSE(ui.latencyUIHolder->ActiveSelf());
  // In the menu the mark is hidden at once.
  run(3, 200);
  // The mark has to be showing here, or finding it hidden afterwards would prove nothing.
  ASSERT_EQ(ui.State(), LatencyState::High);
  gm.ChangeGameState(GamePhase::Menu);
  // No sample is fed by hand this time; the ordinary frame has to hide the mark.
  Step();
  EXPECT_EQ(ui.State(), LatencyState::Hidden);
}

TEST_F(HudTest, LeaderboardOrdersFinishersFirstThenScoresAndShrinksTheRest) {
  LeaderBoardManager& board = CreateLeaderBoard(canvas->GetObject());
  std::vector<InGameUserDataContainer*> records;
  const float scores[] = {30, 10, 20, 5, 40, 1};
  for (int i = 0; i < 6; ++i)
    records.push_back(&Record('p' + std::to_string(i), scores[i], i == 5));
  board.ConfigLeaderBoard(records);
  ASSERT_TRUE(board.isLeaderBoardReady);
  ASSERT_EQ(board.userScores.size(), 6u);
  // userScores keeps the order of the records passed in, so index 3 means p3 throughout the test.
  // Only sortingList is reordered, and userIndex leads from a row back to its record.
  EXPECT_EQ(board.userScores[3]->nameText->text, "p3");
  EXPECT_EQ(board.userScores[5]->playerPic->isAi, true);
  board.SetScores();
  gm.ChangeGameState(GamePhase::Game);
  auto order = [&] {
    std::string names;
    for (LeaderBoard_Score* row : board.sortingList)
      names += records[row->userIndex]->nickName + " ";
    return names;
  };
  Step();
  EXPECT_EQ(order(), "p4 p0 p2 p1 p3 p5 ");
  // The slowest scorer finishes first: on top with "1st" and the first medal; two finishers by
  // their places, whatever their scores.
  board.SetFinished(3, 0);
  // The arguments are the user index and the place counted from zero, so place 1 is written "2nd".
  // p4 has 40 points against 5 for p3 and still stands below it.
  board.SetFinished(4, 1);
  Step();
  EXPECT_EQ(order(), "p3 p4 p0 p2 p1 p5 ");
  LeaderBoard_Score& first = *board.userScores[3];
  EXPECT_TRUE(records[3]->hasFinished);
  EXPECT_EQ(records[3]->finishOrder, 0);
  EXPECT_EQ(first.finishOrderText->text, "1st");
  EXPECT_TRUE(first.finishOrderText->GetObject().ActiveSelf());
  // A finisher's place text takes over from the score, so just one of the two objects is active.
  EXPECT_FALSE(first.scoreText->GetObject().ActiveSelf());
  EXPECT_TRUE(first.finishedBgObjectsByOrder[0]->ActiveSelf());
  EXPECT_FALSE(first.defaultBgObject->ActiveSelf());
  EXPECT_EQ(board.userScores[4]->finishOrderText->text, "2nd");
  EXPECT_TRUE(first.rankObjects[0]->ActiveSelf());
  EXPECT_FALSE(first.rankObjects[1]->ActiveSelf());
  // Rows five and six shrink towards the wait marker; visible rows stand at their slots.
  Step(120);
  // The first four places are the visible ones; p1 and p5 are now in the last two. The 120 frames
  // give the movement time to settle, and the tolerances allow for a row that has only come close
  // to its target.
  for (size_t i = 0; i < board.sortingList.size(); ++i) {
    LeaderBoard_Score& row = *board.sortingList[i];
    const float scale = row.GetObject().GetTransform().localScale.x;
    if (i < 4) {
      EXPECT_FLOAT_EQ(scale, 1) << i;
      EXPECT_NEAR(row.rect->LocalPosition().y, board.scoreTargetPositions[i]->LocalPosition().y, 1)
          << i;
    } else {
      EXPECT_LT(scale, 0.01f) << i;
      EXPECT_NEAR(row.rect->LocalPosition().x, board.scoreWaitPosition->LocalPosition().x, 1) << i;
    }
  }
  // One overtaking a visible row grows back at once and slides into its slot.
  records[5]->score = 100;
  board.SetScores();
  Step();
  // 100 beats every score still running but not a finisher, so p5 lands third.
  EXPECT_EQ(order(), "p3 p4 p5 p0 p2 p1 ");
  EXPECT_FLOAT_EQ(board.userScores[5]->GetObject().GetTransform().localScale.x, 1);
  EXPECT_EQ(board.userScores[5]->scoreText->text, "100");
  // Outside the Game phase the board stands still.
  gm.ChangeGameState(GamePhase::End);
  records[1]->score = 1000;
  Step();
  // With 1000 points p1 would move to third place if the rows were sorted again.
  EXPECT_EQ(order(), "p3 p4 p5 p0 p2 p1 ");
  // A score list of the wrong length changes nothing.
  board.SetScores(std::vector<float>{1, 2});
  EXPECT_FLOAT_EQ(board.userScores[5]->score, 100);
}

TEST_F(HudTest, PercentAndMeterBoardsWriteTheirOwnTexts) {
  const struct {
    ScoreType type;
    float score;
    const char* text;
  } cases[] = {{ScoreType::Percent, 0.5f, "50.00%"}, {ScoreType::Meter, 12.9f, "12m"}};
  gm.ChangeGameState(GamePhase::Game);
  for (const auto& c : cases) {
    LeaderBoardManager& board = CreateLeaderBoard(canvas->GetObject());
    // The type is set before any score arrives, so it already applies when the first text is
    // written.
    board.currentScoreType = c.type;
    board.ConfigLeaderBoard({&Record("solo", 0)});
    // The list has one value for the one record, as a list of another length is ignored. It
    // replaces the 0 the record was made with.
    board.SetScores({c.score});
    Step();
    EXPECT_EQ(board.userScores[0]->scoreText->text, c.text);
  }
}

TEST_F(HudTest, ConsentStripPopsInThePicturesOfPlayersWhoAgreed) {
  UI_ContinueByUserConsent& strip = CreateContinueConsentStrip(canvas->GetObject());
  InGameUserDataContainer& a = Record("a", 0);
  InGameUserDataContainer& b = Record("b", 0);
  InGameUserDataContainer& stranger = Record("c", 0);
  strip.ConfigPictures({&a});
  EXPECT_FALSE(strip.holder->ActiveSelf());  // one player needs no strip
  strip.ConfigPictures({&a, &b});
  Step();
  // The second call replaces the first setup: two slots, not three.
  ASSERT_EQ(strip.liveElements.size(), 2u);
  EXPECT_TRUE(strip.holder->ActiveSelf());
  for (auto* slot : strip.liveElements) EXPECT_FALSE(slot->playerPic->GetObject().ActiveSelf());
  // This player was not among those configured, so no slot matches and no picture appears.
  strip.UserChecked(&stranger);
  for (auto* slot : strip.liveElements) EXPECT_FALSE(slot->playerPic->GetObject().ActiveSelf());
  strip.UserChecked(&b);
  StepSeconds(0.3);
  // Slots follow the order given to ConfigPictures, so index 1 belongs to b.
  PlayerPictureUI& shown = *strip.liveElements[1]->playerPic;
  EXPECT_TRUE(shown.GetObject().ActiveSelf());
  // The pop-in ends at 0.35, not at full size, and 0.3 seconds are enough to get there.
  EXPECT_NEAR(shown.GetObject().GetTransform().localScale.x, 0.35f, 1e-3f);
  EXPECT_FALSE(strip.liveElements[0]->playerPic->GetObject().ActiveSelf());
  EXPECT_EQ(shown.avatarIndex, 2);
  // The sprite sits one place after the avatar index: 2 picks sprites[3].
  EXPECT_EQ(shown.playerPictureImage->sprite, shown.sprites[3]);  // made while hidden
  strip.ResetChecks();
  EXPECT_FALSE(shown.GetObject().ActiveSelf());
  // The scale goes back to its small value too, not just the visibility, so a later check can grow
  // the picture again. The slot itself survives the reset.
  EXPECT_FLOAT_EQ(shown.GetObject().GetTransform().localScale.x, 0.01f);
}

}  // namespace
}  // namespace game

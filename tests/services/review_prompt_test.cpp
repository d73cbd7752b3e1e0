// The review prompt's schedule on a virtual wall clock, the review flow with its store-page
// fallback, and the store page helper.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "services/rate_us_handler.h"
#include "services/rate_us_timer.h"
#include "services/store_page_helper.h"

namespace game::Others {
namespace {

using std::chrono::system_clock;

// Gives a moment in UTC, independent of the machine's time zone. With the default hour of noon,
// dates seven days apart are exactly 168 hours apart.
system_clock::time_point Utc(int year, int month, int day, int hour = 12) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour};
}

class ReviewPromptTest : public ::testing::Test {
 protected:
  ReviewPromptTest() {
    engine::App::Scope scope(app);
    // The lambda reads now on every call, so assigning to the field is all it takes to move the
    // clock.
    app.GetTime().wallClock = [this] { return now; };
    phases = &app.CreateObject("GameManager").AddComponent<GameManager>();
    app.CreateObject("RateUsTimer").AddComponent<RateUsTimer>();
    app.CreateObject("RateUsHandler").AddComponent<RateUsHandler>();
    // Gives the components their first frame before any test changes the phase.
    app.Step(1.0 / 60);
  }
  // A game ends at `when`; true when the review flow was asked for.
  bool EndAt(system_clock::time_point when) {
    engine::App::Scope scope(app);
    now = when;
    // The call count only grows over a test, so the answer is whether it rose during this one end.
    size_t before = Review().CallCount("RequestReviewFlow");
    // The previous call left the phase at End. Passing through Game makes the next line a real
    // change into End again.
    phases->ChangeGameState(GamePhase::Game);
    phases->ChangeGameState(GamePhase::End);
    app.Step(1.0 / 60);
    return Review().CallCount("RequestReviewFlow") > before;
  }
  engine::StoreReview& Review() { return app.GetPlatform().StoreReview(); }
  engine::Preferences& Prefs() { return app.Prefs(); }

  engine::App app;
  system_clock::time_point now = Utc(2025, 3, 1);
  GameManager* phases = nullptr;
};

TEST_F(ReviewPromptTest, AtMostFivePromptsAYearSevenDaysApart) {
  struct Step {
    system_clock::time_point at;
    bool prompts;
  };
  // The rows run in order on one stored history, so each verdict depends on the prompts before it.
  // Refused ends do not move the cooldown: 8 March at 11:00 is 167 hours after the first prompt
  // and at 12:00 it is 168. The prompts of 1 and 8 March, 1 April, 1 May and 1 June use up the
  // five for 2025.
  const Step steps[] = {
      {Utc(2025, 3, 1), true},       // the first end ever
      {Utc(2025, 3, 4), false},      // within seven days
      {Utc(2025, 3, 8, 11), false},  // an hour short of seven days
      {Utc(2025, 3, 8, 12), true},   // exactly seven days
      {Utc(2025, 4, 1), true},       // third
      {Utc(2025, 5, 1), true},       // fourth
      {Utc(2025, 6, 1), true},       // fifth
      {Utc(2025, 7, 1), false},      // a sixth in the same year
      {Utc(2025, 12, 28), false},    // still the same year
      {Utc(2026, 1, 1, 0), true},    // the count starts again on 1 January
      {Utc(2026, 1, 3), false},      // the cooldown still holds across the year
  };
  for (const Step& s : steps) {
    auto t = system_clock::to_time_t(s.at);
    EXPECT_EQ(EndAt(s.at), s.prompts) << std::asctime(std::gmtime(&t));
  }
  // Only the prompt of 1 January is counted for 2026. The end on 3 January at noon comes 60 hours
  // later and is refused, so it adds nothing.
  EXPECT_EQ(Prefs().GetInt(RateUsTimer::KeyYear), 2026);
  EXPECT_EQ(Prefs().GetInt(RateUsTimer::KeyCountThisYear), 1);
}

TEST_F(ReviewPromptTest, TheLastPromptTimeIsStoredInTwoHalvesAndReadBackWhole) {
  engine::App::Scope scope(app);
  // The first two values have the top bit of their low half set, and the last has a high half of
  // zero.
  for (int64_t ticks : {int64_t{0x0123456789abcdefLL}, int64_t{0x08dd1234f0000001LL},
                        int64_t{638760000000000000LL}, int64_t{1}}) {
    RateUsTimer::WriteLastPromptTicks(Prefs(), ticks);
    // If the negative low half were widened with its sign when the halves are joined, it would
    // overwrite the high half with ones and the value would not come back.
    EXPECT_EQ(RateUsTimer::ReadLastPromptTicks(Prefs()), ticks);
  }
  // A low half with its top bit set is stored as a negative int.
  RateUsTimer::WriteLastPromptTicks(Prefs(), 0x08dd1234f0000001LL);
  EXPECT_LT(Prefs().GetInt("rateus_last_prompt_utc_ticks_lo"), 0);
  Prefs().DeleteKey("rateus_last_prompt_utc_ticks_hi");
  EXPECT_FALSE(RateUsTimer::ReadLastPromptTicks(Prefs())) << "absent unless both halves exist";
  EXPECT_EQ(RateUsTimer::UtcYear(app.GetTime().UtcTicks()), 2025);
}

TEST_F(ReviewPromptTest, APromptDatedInTheFutureCountsAsNowNotForEver) {
  engine::App::Scope scope(app);
  now = Utc(2035, 1, 1);
  RateUsTimer::MarkPromptedNow();
  now = Utc(2025, 3, 1);  // the clock was set back
  // This check has to move the stored time back to the present as well. If 2035 stayed in the
  // preferences, the check a week later would again treat it as now and refuse.
  EXPECT_FALSE(RateUsTimer::CanPromptNow());
  // Seven days and one hour after the clock was set back, so the cooldown has run out.
  now = Utc(2025, 3, 8, 13);
  EXPECT_TRUE(RateUsTimer::CanPromptNow());
}

TEST_F(ReviewPromptTest, MiniGamesAskThroughTheSameSchedule) {
  engine::App::Scope scope(app);
  RateUsTimer::I()->RateUsManually();
  // The second request comes at the same moment as the first, so the seven-day cooldown stops it
  // and the year's count stays at 1.
  RateUsTimer::I()->RateUsManually();
  EXPECT_EQ(Review().CallCount("RequestReviewFlow"), 1u);
  EXPECT_EQ(Prefs().GetInt(RateUsTimer::KeyCountThisYear), 1);
}

TEST_F(ReviewPromptTest, AFailedReviewFlowOpensTheStorePage) {
  struct Case {
    engine::ReviewError request, launch;
    const char* logged;
  };
  const Case cases[] = {
      {engine::ReviewError::NetworkError, engine::ReviewError::NoError,
       "Review request failed: NetworkError"},
      {engine::ReviewError::NoError, engine::ReviewError::InternalError,
       "Review launch failed: InternalError"},
      {engine::ReviewError::NoError, engine::ReviewError::NoError, nullptr},
  };
  for (const Case& c : cases) {
    engine::App::Scope scope(app);
    engine::OsBridge& os = app.GetPlatform().OsBridge();
    // The list of opened addresses is kept from case to case, so each case compares with its
    // length at the start.
    size_t opened = os.OpenedUrls().size();
    Review().SetRequestResult(c.request);
    Review().SetLaunchResult(c.launch);
    RateUsHandler::I()->OnClickRateUs();
    app.Step(1.0 / 60);
    if (!c.logged) {
      EXPECT_EQ(os.OpenedUrls().size(), opened) << "a review that ran opens nothing";
      continue;
    }
    EXPECT_TRUE(app.GetLog().Contains(c.logged));
    // The store app's details page; where no store app takes it, the web page.
    ASSERT_EQ(os.OpenedUrls().size(), opened + 1);
    EXPECT_EQ(os.OpenedUrls().back(), "market://details?id=com.partygame.app");
    // This launcher turns down the market address and takes only https ones, which forces the
    // second step of the fallback.
    os.launcher = [](const std::string& url, std::string* error) {
      if (url.rfind("https://", 0) == 0) return true;
      *error = "not a web address";
      return false;
    };
    RateUsHandler::I()->OnClickRateUs();
    app.Step(1.0 / 60);
    EXPECT_EQ(os.OpenedUrls().back(),
              "https://play.google.com/store/apps/details?id=com.partygame.app");
    // Puts the default launcher back, so the next case can open the market address again.
    os.launcher = nullptr;
  }
}

TEST_F(ReviewPromptTest, OnADesktopTheReviewOpensWhatTheAppChose) {
  engine::App::Scope scope(app);
  int shown = 0;
  // The callback takes the place of a store's review dialog and is reached through the same click
  // and frame as the flow above.
  Review().desktopReview = [&shown] { ++shown; };
  RateUsHandler::I()->OnClickRateUs();
  app.Step(1.0 / 60);
  EXPECT_EQ(shown, 1);
}

TEST(StorePageHelperTest, OpensTheStoreAppWhenItCanElseTheWebPage) {
  engine::App app;
  engine::App::Scope scope(app);
  engine::OsBridge& os = app.GetPlatform().OsBridge();
  auto& helper = app.CreateObject("StorePage").AddComponent<StorePageHelper>();

  helper.OpenStorePage();  // no store app on this machine
  ASSERT_EQ(os.OpenedUrls().size(), 1u);
  EXPECT_EQ(os.OpenedUrls()[0], "https://play.google.com/store/apps/details?id=com.partygame.app");
  EXPECT_TRUE(app.GetLog().Contains("[StorePageHelper] Could not open the store app"));

  // The helper picks the market address only when the store app's package is installed. The name
  // is trimmed before it goes into the address.
  os.AddInstalledPackage(StorePageHelper::StoreAppPackage);
  helper.androidPackageName = "  com.other.game ";
  helper.OpenStorePage();
  EXPECT_EQ(os.OpenedUrls().back(), "market://details?id=com.other.game");

  // The store app is still installed, so the flag alone sends the helper to the web page. The
  // blank and the ampersand are percent-encoded, otherwise the ampersand would begin a new query
  // parameter.
  helper.useStoreApp = false;
  helper.androidPackageName = "a b&c";
  helper.OpenStorePage();
  EXPECT_EQ(os.OpenedUrls().back(), "https://play.google.com/store/apps/details?id=a%20b%26c");
  // A name of only blanks is empty after trimming, and the app's own package is used instead.
  helper.androidPackageName.assign(1, ' ');
  EXPECT_EQ(helper.GetCurrentPlatformWebUrl(),
            "https://play.google.com/store/apps/details?id=com.partygame.app");
}

}  // namespace
}  // namespace game::Others

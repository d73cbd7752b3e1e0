// The interstitial policy as a state machine over the advert stand-in and the App's virtual
// clock: the free tap, the forced advert (also while it waits for a load), timed adverts, the
// load back-off and the error categories of failed shows.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "services/analytics_sdk_manager.h"
#include "services/inter_ad_manager.h"

namespace game::SDK {
namespace {

using engine::AdAction;
using engine::AdErrorCategory;

class InterAdManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::App::Scope scope(app); }

  // The managers of the main scene, with a stored tap count and a remote interval.
  void Start(int storedTaps = 0, const char* remoteInterval = nullptr) {
    engine::App::Scope scope(app);
    // A count of 0 is not written, so the key stays absent as on a first launch. The value has to
    // be stored before the InterAdManager is created below, so that the manager finds it.
    if (storedTaps) app.Prefs().SetInt(InterAdManager::LifetimeContinueTapCountKey, storedTaps);
    if (remoteInterval) Analytics().SetRemoteValue("InterFreqSeconds", remoteInterval);
    app.CreateObject("GameManager").AddComponent<GameManager>();
    app.CreateObject("EventManager").AddComponent<EventManager>();
    app.CreateObject("AnalyticsSdkManager").AddComponent<AnalyticsSdkManager>();
    // Created last, so the managers it works with already exist when it starts.
    ads = &app.CreateObject("InterAdManager").AddComponent<InterAdManager>();
    // One frame is enough for the manager to start and ask for its first advert, so a load is
    // already pending when Start returns.
    Step();
  }
  void Step(double seconds = 1.0 / 60) { app.StepFor(seconds); }
  void Tap() {
    engine::App::Scope scope(app);
    EventManager::I()->InvokeOnLocalPlayerPressedTapToContinueOnEnd();
  }
  engine::Adverts& Adverts() { return app.GetPlatform().Adverts(); }
  engine::Analytics& Analytics() { return app.GetPlatform().Analytics(); }
  // The id is read from the manager itself, because it ignores load callbacks that carry another
  // unit's id.
  const std::string& Unit() const { return ads->androidAdUnitId; }
  // Answers the load the manager is waiting for. The code matters only when ok is false; the
  // default 204 falls in the NoFill category. A failed ASSERT ends this helper, not the test that
  // called it.
  void Load(bool ok = true, int code = 204) {
    engine::App::Scope scope(app);
    ASSERT_TRUE(Adverts().IsLoadPending(Unit()));
    Adverts().CompleteLoad(Unit(), ok, code);
  }
  size_t Shows() { return app.GetPlatform().Adverts().CallCount("ShowInterstitial"); }
  size_t Loads() { return app.GetPlatform().Adverts().CallCount("LoadInterstitial"); }
  // Puts the advert on screen through the SDK's callbacks and closes it again.
  void WatchAndClose() {
    engine::App::Scope scope(app);
    ASSERT_TRUE(Adverts().IsShowing(Unit()));
    Adverts().CompleteShow(Unit(), true);
    Adverts().Close(Unit());
    // The payment arrives after the close here. The timer is expected to stand at 0 either way,
    // since closing and revenue both reset it.
    Adverts().PayRevenue(Unit(), 0.001);
  }
  std::vector<AdAction> AdActions() {
    std::vector<AdAction> out;
    for (auto& e : Analytics().AdEvents()) out.push_back(e.action);
    return out;
  }

  engine::App app;
  // Null until the managers are created, so Unit, Load and WatchAndClose may only be used after
  // that.
  InterAdManager* ads = nullptr;
};

TEST_F(InterAdManagerTest, FirstTapIsFreeSecondForcesAnAdvertLaterOnesWaitForTheInterval) {
  Start();
  EXPECT_EQ(Loads(), 1u) << "one advert is loaded at start";
  Load();

  Tap();
  EXPECT_EQ(Shows(), 0u) << "the first tap ever shows nothing";
  EXPECT_EQ(app.Prefs().GetInt(InterAdManager::LifetimeContinueTapCountKey), 1);

  // Five seconds is far below the 120 s interval, so the advert on the next tap can only come from
  // the forced rule.
  Step(5);
  Tap();
  ASSERT_EQ(Shows(), 1u) << "the second tap forces an advert although 120 s have not passed";
  EXPECT_TRUE(ads->isInterstitialShowing);
  WatchAndClose();
  EXPECT_FALSE(ads->isInterstitialShowing);
  EXPECT_FLOAT_EQ(ads->timeSinceLastInter, 0);
  EXPECT_EQ(Loads(), 2u) << "the next advert is loaded when one closes";
  Load();

  // The interval runs from the close: 60 s is too early, and 60 + 61 = 121 s is enough. The tap
  // that shows nothing is still counted, which is why the stored count ends at 4.
  Step(60);
  Tap();
  EXPECT_EQ(Shows(), 1u) << "a timed advert waits 120 s after the last one closed";
  Step(61);
  Tap();
  EXPECT_EQ(Shows(), 2u);
  EXPECT_EQ(app.Prefs().GetInt(InterAdManager::LifetimeContinueTapCountKey), 4);
  // There were two show requests but only one Show entry. It is recorded when the SDK confirms the
  // display, and the second advert is never confirmed here.
  EXPECT_EQ(AdActions(),
            (std::vector<AdAction>{AdAction::Loaded, AdAction::Show, AdAction::Loaded}));
  EXPECT_TRUE(app.GetLog().Contains("[InterAdManager] Lifetime continue tap count: 4"));
}

TEST_F(InterAdManagerTest, ForcedAdvertWaitsForItsLoadAndLaterTapsDoNotAddAnother) {
  Start();
  Tap();
  // The load from Start is still unanswered, so the forced advert cannot be shown and is
  // remembered instead.
  Tap();
  EXPECT_TRUE(ads->pendingForcedInterstitial);
  EXPECT_EQ(Shows(), 0u);
  // 200 s is past the 120 s interval, so the timed rule alone would have acted on the next tap.
  Step(200);
  Tap();  // the timed rule stands aside while the forced advert waits
  EXPECT_EQ(Shows(), 0u);
  Load();
  EXPECT_EQ(Shows(), 1u) << "the loaded callback shows the forced advert";
  EXPECT_FALSE(ads->pendingForcedInterstitial);
  WatchAndClose();
  // The third tap left nothing queued behind the forced advert.
  EXPECT_EQ(Shows(), 1u);
}

TEST_F(InterAdManagerTest, AForcedAdvertThatLoadsOutsideTheMenuWaitsForTheMenu) {
  Start();
  Tap();
  Tap();
  ASSERT_TRUE(ads->pendingForcedInterstitial);
  auto phase = [&](GamePhase p) {
    engine::App::Scope scope(app);
    GameManager::I()->ChangeGameState(p);
  };
  // The player went on to a room before the advert loaded.
  phase(GamePhase::Lobby);
  Load();
  EXPECT_EQ(Shows(), 0u) << "not over the lobby";
  phase(GamePhase::Game);
  phase(GamePhase::End);
  EXPECT_EQ(Shows(), 0u) << "nor over a game or its end screen";
  EXPECT_TRUE(ads->pendingForcedInterstitial);
  // No Step or Tap follows, so the advert is shown from within the phase change itself.
  phase(GamePhase::Menu);
  EXPECT_EQ(Shows(), 1u) << "back in the menu it shows";
  EXPECT_FALSE(ads->pendingForcedInterstitial);
}

TEST_F(InterAdManagerTest, AStoredCountOfTwoNeverForcesAgain) {
  Start(2);
  Load();
  // This tap raises the stored count from 2 to 3, past the one value that forces an advert, and
  // almost no time has passed since the start.
  Tap();
  EXPECT_EQ(Shows(), 0u) << "the third tap of a lifetime is timed";
  Step(121);
  Tap();
  EXPECT_EQ(Shows(), 1u);
}

TEST_F(InterAdManagerTest, TimedTapWithoutAReadyAdvertOnlyAsksForOne) {
  Start(5);
  Step(121);
  EXPECT_FALSE(Adverts().IsInterstitialReady(Unit()));
  // The load asked for at the start is still pending, so the interval has passed but no advert is
  // ready.
  size_t loads = Loads();
  Tap();
  EXPECT_EQ(Shows(), 0u);
  EXPECT_EQ(Loads(), loads + 1);
  EXPECT_FALSE(ads->pendingForcedInterstitial) << "a timed advert is not kept for later";
}

TEST_F(InterAdManagerTest, LoadFailuresBackOffDoublingUpToAMinuteAndASuccessResetsIt) {
  Start();
  // The reload after each failure comes 2^min(6, n) seconds later.
  for (double delay : {2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 64.0}) {
    size_t loads = Loads();
    // Each round fails the load that the previous round's reload requested, so the failures are
    // consecutive and retryAttempt climbs by one each time.
    Load(false, 204);
    EXPECT_TRUE(ads->IsReloadScheduled());
    // The two steps bracket the reload: for the first failure, nothing by 1.95 s and a new request
    // by 2.05 s.
    Step(delay - 0.05);
    EXPECT_EQ(Loads(), loads) << "reloaded before " << delay << " s";
    Step(0.1);
    EXPECT_EQ(Loads(), loads + 1) << "no reload " << delay << " s after failure "
                                  << ads->retryAttempt;
  }
  EXPECT_EQ(ads->retryAttempt, 7);
  Load();
  EXPECT_EQ(ads->retryAttempt, 0);
  EXPECT_EQ(InterAdManager::ReloadDelaySeconds(1), 2);
  // Without the cap on the exponent, attempt 40 would wait 2^40 s; min(6, 40) keeps it at 64.
  EXPECT_EQ(InterAdManager::ReloadDelaySeconds(40), 64);
}

TEST_F(InterAdManagerTest, FailedShowsReportTheirErrorCategoryAndReloadAtOnce) {
  struct Case {
    int code;
    AdErrorCategory category;
  };
  const Case cases[] = {{-5603, AdErrorCategory::Undefined}, {-1009, AdErrorCategory::Offline},
                        {-1001, AdErrorCategory::Offline},   {-1000, AdErrorCategory::Offline},
                        {-1, AdErrorCategory::Unknown},      {204, AdErrorCategory::NoFill},
                        {5, AdErrorCategory::InternalError}, {-2, AdErrorCategory::InternalError}};
  // With ten taps stored no advert is forced, so every show below comes from the timed rule and
  // needs its own 121 s.
  Start(10);
  for (const Case& c : cases) {
    engine::App::Scope scope(app);
    EXPECT_EQ(InterAdManager::ErrorCategoryFor(c.code), c.category) << c.code;
    // The first round answers the load from Start. Later rounds answer the reload made by the
    // previous failed show, so the loop depends on that reload being immediate.
    Load();
    Step(121);
    Tap();
    ASSERT_TRUE(Adverts().IsShowing(Unit())) << c.code;
    size_t loads = Loads();
    Adverts().CompleteShow(Unit(), false, c.code);
    EXPECT_FALSE(ads->isInterstitialShowing);
    EXPECT_EQ(Loads(), loads + 1) << "a failed show reloads at once";
    const auto& last = Analytics().AdEvents().back();
    EXPECT_EQ(last.action, AdAction::FailedShow);
    ASSERT_TRUE(last.error.has_value());
    EXPECT_EQ(*last.error, c.category) << c.code;
    EXPECT_EQ(last.placement, "*Describe placement type*");
  }
}

TEST_F(InterAdManagerTest, CallbacksOfOtherUnitsAreIgnoredButRewardedRevenueResetsTheTimer) {
  Start(10);
  {
    engine::App::Scope scope(app);
    Adverts().LoadInterstitial("other-unit");
    // A failure of the manager's own unit would have raised retryAttempt to 1 and scheduled a
    // reload.
    Adverts().CompleteLoad("other-unit", false, 204);
  }
  EXPECT_EQ(ads->retryAttempt, 0);
  EXPECT_FALSE(ads->IsReloadScheduled());
  Step(50);
  {
    engine::App::Scope scope(app);
    // The unit is not the manager's, yet its payment takes the timer from about 50 s back to
    // nearly 0, so no interstitial follows closely on a rewarded advert.
    Adverts().PayRevenue("rewarded-unit", 0.01, true);
  }
  EXPECT_LT(ads->timeSinceLastInter, 1);
}

TEST_F(InterAdManagerTest, RemoteIntervalIsReadOnceTheConfigurationIsReady) {
  struct Case {
    const char* text;
    float seconds;
  };
  // Accepted values run from 0 to 86400 seconds, with blanks around them allowed. Trailing text, a
  // non-number or a value outside the range gives the default of 120.
  const Case cases[] = {{"90", 90},   {" 45.5 ", 45.5f}, {"0", 0},         {"abc", 120},
                        {"", 120},    {"-5", 120},       {"86400", 86400}, {"86401", 120},
                        {"1e9", 120}, {"nan", 120},      {"12s", 120}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(InterAdManager::ParseInterShowFreq(c.text), c.seconds) << c.text;

  // The remote configuration comes later than the manager's start.
  Analytics().SetRemoteValue("InterFreqSeconds", "90");
  Start(10);
  EXPECT_TRUE(ads->RemoteConfigApplied()) << "the analytics manager readied it at creation";
  EXPECT_FLOAT_EQ(ads->remoteConfigInterShowFreq, 90);
  EXPECT_TRUE(app.GetLog().Contains("[InterAdManager] Remote config ready. InterFreqSeconds = 90"));
  Load();
  // 91 s is past the remote 90 but short of the default 120, so a show here proves the remote
  // value is in use.
  Step(91);
  Tap();
  EXPECT_EQ(Shows(), 1u);
}

TEST_F(InterAdManagerTest, RemoteConfigurationThatIsNotReadyKeepsTheDefaultUntilItIs) {
  engine::App::Scope scope(app);
  app.CreateObject("GameManager").AddComponent<GameManager>();
  app.CreateObject("EventManager").AddComponent<EventManager>();
  // No AnalyticsSdkManager is created in this test, so nothing marks the remote configuration as
  // ready until the test does.
  ads = &app.CreateObject("InterAdManager").AddComponent<InterAdManager>();
  Analytics().SetRemoteValue("InterFreqSeconds", "30");
  Step(3);
  EXPECT_FALSE(ads->RemoteConfigApplied());
  EXPECT_FLOAT_EQ(ads->remoteConfigInterShowFreq, 120);
  Analytics().SetRemoteConfigReady(true);
  Step(1.1);
  EXPECT_FLOAT_EQ(ads->remoteConfigInterShowFreq, 30);
}

TEST_F(InterAdManagerTest, ADisabledManagerNoLongerListens) {
  Start(10);
  // The failure puts a reload on the schedule, which disabling the manager must cancel.
  Load(false);
  ASSERT_TRUE(ads->IsReloadScheduled());
  ads->SetEnabled(false);
  EXPECT_FALSE(ads->IsReloadScheduled());
  // The interval has now passed with no advert ready, so a tap that was still heard would request
  // a load and raise the stored count to 11.
  Step(121);
  size_t loads = Loads();
  Tap();
  EXPECT_EQ(Loads(), loads);
  EXPECT_EQ(app.Prefs().GetInt(InterAdManager::LifetimeContinueTapCountKey), 10);
}

}  // namespace
}  // namespace game::SDK

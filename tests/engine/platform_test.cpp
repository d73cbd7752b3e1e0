/*
 * Drives the platform services an App owns: haptics, adverts, analytics, social events, store
 * review, sharing, clipboard, permissions and the operating system bridge. Services keep a record
 * of the calls they accept, which the tests read back along with results, events and the app's
 * log. Outcomes are either chosen beforehand, as with SetRequestResult or SetDialogAnswer, or
 * supplied later by completing a pending operation, as with CompleteLoad or AnswerDialog. A chosen
 * outcome applies to the requests after it, so the order of setters and calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/desktop_launcher.h"
#include "engine/platform.h"
#include "engine/platform_os.h"

namespace {

using engine::App;
using Calls = std::vector<std::string>;

TEST(PlatformTest, HapticsRecordOnlyWhileEnabled) {
  App app;
  auto& h = app.GetPlatform().Haptics();
  EXPECT_TRUE(h.IsEnabled());
  h.Play(engine::HapticPreset::LightImpact);
  h.PlayConstant(1.5f, 0.3f, 0.5f);  // amplitude clamped
  h.PlayClip("drift", 0.4f, true);
  // Switching off is itself recorded, while the three plays after it leave no trace.
  h.SetEnabled(false);
  h.Play(engine::HapticPreset::Success);
  h.PlayConstant(0.3f, 0.3f, 1.0f);
  h.PlayClip("burn", 1.0f, false);
  h.Stop();  // stopping works either way
  // 42 names no preset; while haptics are off it must simply be ignored.
  h.Play(static_cast<engine::HapticPreset>(42));
  // The amplitude of 1.5 given above appears here as 1.00, and the looped clip is marked as such.
  EXPECT_EQ(h.Calls(), (Calls{"Play LightImpact", "PlayConstant 1.00 0.30 0.50",
                              "PlayClip drift 0.40 loop", "SetEnabled false", "Stop"}));
  EXPECT_TRUE(app.GetLog().Contains("[Haptics] Play LightImpact"));
  EXPECT_EQ(h.CallCount("Play"), 1u);  // not PlayConstant nor PlayClip
  EXPECT_EQ(engine::HapticPresetName(engine::HapticPreset::RigidImpact), "RigidImpact");
}

// Subscribes to the interstitial events and writes each one to seen as text, so a test can check
// kinds, arguments and order in a single comparison.
struct AdvertsTest : testing::Test {
  // Must stay above ads, which is a reference into this App: members are initialised in the order
  // they are declared.
  App app;
  engine::Adverts& ads = app.GetPlatform().Adverts();
  std::vector<std::string> seen;
  const std::string unit = "inter-1";

  void SetUp() override {
    ads.OnInterstitialLoaded.Add([this](auto& u, auto&) { seen.push_back("loaded " + u); });
    ads.OnInterstitialLoadFailed.Add([this](auto& u, auto& e) {
      seen.push_back("loadfailed " + u + " " + std::to_string(e.code));
    });
    ads.OnInterstitialDisplayed.Add([this](auto& u, auto&) { seen.push_back("displayed " + u); });
    ads.OnInterstitialDisplayFailed.Add([this](auto& u, auto& e, auto&) {
      seen.push_back("displayfailed " + u + " " + std::to_string(e.code));
    });
    ads.OnInterstitialHidden.Add([this](auto& u, auto&) { seen.push_back("hidden " + u); });
    ads.OnInterstitialRevenuePaid.Add([this](auto& u, auto& i) {
      // Revenue is written in thousandths as a whole number, so 0.012 reads as 12 and the text
      // does not depend on how a double is printed.
      seen.push_back("revenue " + u + " " + std::to_string(static_cast<int>(i.revenue * 1000)));
    });
  }
};

TEST_F(AdvertsTest, LoadShowHideFlow) {
  ads.Initialize();
  EXPECT_FALSE(ads.IsInterstitialReady(unit));
  ads.ShowInterstitial(unit);  // nothing loaded: fails at once
  ads.LoadInterstitial(unit);
  EXPECT_TRUE(ads.IsLoadPending(unit));
  // The failed show has already raised its event with code -1, while the load just begun raises
  // nothing until CompleteLoad.
  EXPECT_TRUE(seen.size() == 1u && seen[0] == "displayfailed inter-1 -1");

  ads.CompleteLoad(unit, false, 204);
  EXPECT_FALSE(ads.IsInterstitialReady(unit));
  // A failed load leaves nothing to show and is not tried again here by itself, so the caller has
  // to ask once more.
  ads.LoadInterstitial(unit);
  ads.CompleteLoad(unit, true);
  EXPECT_TRUE(ads.IsInterstitialReady(unit));

  ads.ShowInterstitial(unit);
  EXPECT_TRUE(ads.IsShowing(unit));
  EXPECT_FALSE(ads.IsInterstitialReady(unit));  // used up
  // The test decides how the show turns out, then pays and closes as separate steps. Revenue thus
  // arrives while the advert is still up, before the hidden event.
  ads.CompleteShow(unit, true);
  ads.PayRevenue(unit, 0.012);
  ads.Close(unit);
  EXPECT_FALSE(ads.IsShowing(unit));
  EXPECT_EQ(seen, (Calls{"displayfailed inter-1 -1", "loadfailed inter-1 204", "loaded inter-1",
                         "displayed inter-1", "revenue inter-1 12", "hidden inter-1"}));
  EXPECT_TRUE(ads.WasCalled("Initialize"));
  EXPECT_EQ(ads.CallCount("LoadInterstitial"), 2u);
}

TEST_F(AdvertsTest, FailedDisplayEndsTheShow) {
  ads.LoadInterstitial(unit);
  ads.CompleteLoad(unit, true);
  ads.ShowInterstitial(unit);
  // A failed display ends the show by itself: no Close follows, and the unit is no longer showing.
  ads.CompleteShow(unit, false, -1009);
  EXPECT_FALSE(ads.IsShowing(unit));
  EXPECT_EQ(seen.back(), "displayfailed inter-1 -1009");
}

TEST_F(AdvertsTest, ImpressionRevenueReachesAnalyticsOnceSubscribed) {
  auto& analytics = app.GetPlatform().Analytics();
  // Paid before analytics has subscribed, so it is neither counted nor made up for later. Only the
  // two payments after subscribing count, even though they name different units.
  ads.PayRevenue(unit, 0.5);
  EXPECT_EQ(analytics.ImpressionCount(), 0);
  analytics.SubscribeImpressionRevenue();
  ads.PayRevenue(unit, 0.5);
  ads.PayRevenue("rewarded-1", 0.1, true);
  EXPECT_EQ(analytics.ImpressionCount(), 2);
}

TEST(PlatformTest, AnalyticsEventsAndRemoteConfig) {
  App app;
  auto& a = app.GetPlatform().Analytics();
  EXPECT_FALSE(a.IsRemoteConfigReady());
  a.Initialize();
  // Remote config is ready as soon as Initialize returns, with nothing to wait for.
  EXPECT_TRUE(a.IsRemoteConfigReady());

  a.AddProgressionEvent(engine::ProgressionStatus::Start, "10SecPlayed", "Draw It");
  a.AddProgressionEvent(engine::ProgressionStatus::Complete, "CA_T0_L3");
  a.AddDesignEvent("tap", 2.5f);
  a.AddErrorEvent(engine::ErrorSeverity::Error, "3Something broke");
  a.AddAdEvent(engine::AdAction::FailedShow, engine::AdType::Interstitial, "Mediation", "end",
               engine::AdErrorCategory::Offline);
  a.SetCustomDimension01("PlayedWithFriends");

  ASSERT_EQ(a.ProgressionEvents().size(), 2u);
  EXPECT_EQ(a.ProgressionEvents()[0].progression02, "Draw It");
  EXPECT_EQ(a.ProgressionEvents()[1].status, engine::ProgressionStatus::Complete);
  ASSERT_EQ(a.DesignEvents().size(), 1u);
  // The value is optional, hence the dereference. 2.5 is exact in a float, so plain equality is
  // enough.
  EXPECT_EQ(*a.DesignEvents()[0].value, 2.5f);
  ASSERT_EQ(a.ErrorEvents().size(), 1u);
  EXPECT_EQ(a.ErrorEvents()[0].text, "3Something broke");
  EXPECT_EQ(a.AdEvents()[0].error, engine::AdErrorCategory::Offline);
  EXPECT_EQ(a.CustomDimension01(), "PlayedWithFriends");
  EXPECT_TRUE(app.GetLog().Contains("[Analytics] Progression Complete CA_T0_L3"));
  // Error events come from log forwarding: writing them back to the log would loop.
  EXPECT_FALSE(app.GetLog().Contains("Something broke"));
  // The event is still kept in the service's own call record, which is separate from the app's
  // log.
  EXPECT_TRUE(a.WasCalled("Error Error 3Something broke"));

  // Both reads use -1 as the default, so -1 means the text was refused. The whole text has to be a
  // number apart from spaces around it: "12x" fails. "1e3" is a float but not an int, and
  // 99999999999 fits a float but is too large for an int.
  const struct {
    const char* text;
    float asFloat;
    int asInt;
  } values[] = {
      {"90", 90, 90},  {" 12.5 ", 12.5f, -1}, {"1e3", 1000, -1},
      {"+7", 7, 7},    {"abc", -1, -1},       {"", -1, -1},
      {"12x", -1, -1}, {"nan", -1, -1},       {"99999999999", 99999999999.0f, -1},
  };
  for (auto& v : values) {
    a.SetRemoteValue("k", v.text);
    EXPECT_EQ(a.GetRemoteFloat("k", -1), v.asFloat) << v.text;
    EXPECT_EQ(a.GetRemoteInt("k", -1), v.asInt) << v.text;
    // The raw text is kept as it was set, even when it does not parse.
    EXPECT_EQ(a.GetRemoteValue("k"), v.text);
  }
  EXPECT_EQ(a.GetRemoteFloat("absent", 120), 120);
  EXPECT_EQ(a.GetRemoteValue("absent", "dflt"), "dflt");
  a.SetRemoteValue("b", "True");
  EXPECT_TRUE(a.GetRemoteBool("b", false));
  // Text that is neither true nor false gives the caller's default, which is false here.
  a.SetRemoteValue("b", "maybe");
  EXPECT_FALSE(a.GetRemoteBool("b", false));
}

TEST(PlatformTest, SocialEventsInitialisation) {
  App app;
  auto& s = app.GetPlatform().SocialEvents();
  s.SetInitSucceeds(false);
  bool completed = false;
  // The callback runs before Initialize returns, and runs on failure too, so being called does not
  // mean success; the caller has to ask IsInitialized.
  s.Initialize([&] { completed = true; });
  EXPECT_TRUE(completed);
  EXPECT_FALSE(s.IsInitialized());
  s.ActivateApp();  // refused before initialisation
  EXPECT_FALSE(s.WasCalled("ActivateApp"));

  s.SetInitSucceeds(true);
  // A second try after a failure is allowed, and the state is already set by the time the callback
  // runs.
  s.Initialize([&] { EXPECT_TRUE(s.IsInitialized()); });
  s.ActivateApp();
  s.LogAppEvent("fb_mobile_content_view", std::nullopt, {{"kind", "party"}});
  // The refused ActivateApp has no entry, so the only one listed is from after the successful
  // start.
  EXPECT_EQ(s.Calls(), (Calls{"Initialize failed", "Initialize ok", "ActivateApp",
                              "AppEvent fb_mobile_content_view kind=party"}));
  ASSERT_EQ(s.AppEvents().size(), 1u);
  EXPECT_EQ(s.AppEvents()[0].parameters.at("kind"), "party");
}

TEST(PlatformTest, StoreReviewResultsAreChosen) {
  App app;
  auto& r = app.GetPlatform().StoreReview();
  // The flow is complete on return, so its result can be read without stepping the app.
  auto ok = r.RequestReviewFlow();
  ASSERT_TRUE(ok.IsCompleted());
  EXPECT_EQ(ok.Result().error, engine::ReviewError::NoError);
  auto launched = r.LaunchReviewFlow(ok.Result().reviewInfo);
  EXPECT_EQ(launched.Result(), engine::ReviewError::NoError);

  r.SetRequestResult(engine::ReviewError::StoreNotFound);
  // A failed request carries no usable review info, which is why launching with it gives
  // InvalidRequest and not the launch result chosen by the test.
  auto failed = r.RequestReviewFlow();
  EXPECT_EQ(engine::ReviewErrorName(failed.Result().error), "StoreNotFound");
  EXPECT_EQ(r.LaunchReviewFlow(failed.Result().reviewInfo).Result(),
            engine::ReviewError::InvalidRequest);  // no review info to launch with

  // Request and launch results are set apart from each other, so a launch can fail after a request
  // that worked.
  r.SetRequestResult(engine::ReviewError::NoError);
  r.SetLaunchResult(engine::ReviewError::InternalError);
  EXPECT_EQ(r.LaunchReviewFlow(r.RequestReviewFlow().Result().reviewInfo).Result(),
            engine::ReviewError::InternalError);
  EXPECT_TRUE(app.GetLog().Contains("[StoreReview] RequestReviewFlow StoreNotFound"));
}

TEST(PlatformTest, ShareSheetAndClipboard) {
  App app;
  auto& share = app.GetPlatform().ShareSheet();
  std::vector<engine::ShareResult> results;
  share.ShareText("Hey!\nRoom code: abcd", [&](engine::ShareResult r) { results.push_back(r); });
  // Applies to later shares only: the first had already reported the default, Unknown, inside its
  // own ShareText call.
  share.SetResult(engine::ShareResult::NotShared);
  share.ShareText("again", [&](engine::ShareResult r) { results.push_back(r); });
  EXPECT_EQ(results, (std::vector{engine::ShareResult::Unknown, engine::ShareResult::NotShared}));
  EXPECT_EQ(share.SharedTexts(), (Calls{"Hey!\nRoom code: abcd", "again"}));
  EXPECT_EQ(engine::ShareResultName(engine::ShareResult::NotShared), "NotShared");

  auto& clip = app.GetPlatform().Clipboard();  // no SDL video in tests: memory
  EXPECT_EQ(clip.GetText(), "");
  clip.SetText("ABCDE");
  EXPECT_EQ(clip.GetText(), "ABCDE");
  EXPECT_TRUE(clip.WasCalled("SetText ABCDE"));
}

TEST(PlatformTest, PermissionRequests) {
  using engine::Permission;
  using engine::PermissionAnswer;
  App app;
  auto& p = app.GetPlatform().Permissions();
  EXPECT_TRUE(p.IsGranted(Permission::Microphone));
  EXPECT_TRUE(p.IsGranted(Permission::Camera));
  // An already granted permission is answered at once without opening a dialog.
  auto granted = p.Request(Permission::Microphone);
  ASSERT_TRUE(granted.IsCompleted());
  EXPECT_EQ(granted.Result(), PermissionAnswer::Granted);
  EXPECT_FALSE(p.IsDialogOpen());

  // Denied once, then for good: after that no dialog is shown.
  p.SetGranted(Permission::Microphone, false);
  p.SetDialogAnswer(PermissionAnswer::Denied);
  EXPECT_EQ(p.Request(Permission::Microphone).Result(), PermissionAnswer::Denied);
  p.SetDialogAnswer(PermissionAnswer::DeniedAndDontAskAgain);
  EXPECT_EQ(p.Request(Permission::Microphone).Result(), PermissionAnswer::DeniedAndDontAskAgain);
  // The new answer is not used: after DeniedAndDontAskAgain the next request is refused without a
  // dialog, so the permission stays denied.
  p.SetDialogAnswer(PermissionAnswer::Granted);
  EXPECT_EQ(p.Request(Permission::Microphone).Result(), PermissionAnswer::DeniedAndDontAskAgain);
  EXPECT_FALSE(p.IsGranted(Permission::Microphone));
  EXPECT_TRUE(p.WasCalled("Request Microphone refused without dialog"));

  // A dialog left open until the test answers it.
  p.SetGranted(Permission::Camera, false);
  // With no answer set, the dialog stays open and requests stay pending until AnswerDialog.
  p.SetDialogAnswer(std::nullopt);
  auto a = p.Request(Permission::Camera);
  // Asking again while the dialog is open joins the same wait: one answer completes both requests.
  auto b = p.Request(Permission::Camera);
  EXPECT_TRUE(p.IsDialogOpen());
  EXPECT_FALSE(a.IsCompleted());
  p.AnswerDialog(PermissionAnswer::Granted);
  EXPECT_FALSE(p.IsDialogOpen());
  EXPECT_EQ(a.Result(), PermissionAnswer::Granted);
  EXPECT_EQ(b.Result(), PermissionAnswer::Granted);
  EXPECT_TRUE(p.IsGranted(Permission::Camera));

  p.OpenAppSettings();
  EXPECT_TRUE(p.WasCalled("OpenAppSettings"));
}

TEST(PlatformTest, OsBridgeIdentityAndLinks) {
  App app;
  auto& os = app.GetPlatform().OsBridge();
  EXPECT_EQ(os.PackageName(), "com.partygame.app");
  EXPECT_EQ(os.PlatformName(), "Desktop");
  EXPECT_GT(os.VersionCode(), 0);
  // 1 << 40 does not fit in 32 bits, so this checks that the version code is kept as a 64-bit
  // number all the way through.
  os.SetVersionCode(int64_t{1} << 40);
  EXPECT_EQ(os.VersionCode(), int64_t{1} << 40);

  EXPECT_TRUE(os.OpenUrl("https://example.org/privacy"));
  // A link for one app only fails until that app is installed.
  EXPECT_FALSE(os.OpenUrl("market://details?id=com.partygame.app", "com.store"));
  // LastError describes the latest attempt: a failure sets it and the next success clears it.
  EXPECT_NE(os.LastError(), "");
  os.AddInstalledPackage("com.store");
  EXPECT_TRUE(os.OpenUrl("market://details?id=com.partygame.app", "com.store"));
  EXPECT_EQ(os.LastError(), "");
  // The market link was tried twice but is listed once, as only links that were opened are
  // recorded.
  EXPECT_EQ(os.OpenedUrls(),
            (Calls{"https://example.org/privacy", "market://details?id=com.partygame.app"}));
}

TEST(PlatformTest, LinksGoToTheDesktopLauncherAsGiven) {
  App app;
  auto& os = app.GetPlatform().OsBridge();
  Calls launched;
  bool ok = true;
  // Replaces the real launcher, so no browser starts. It captures locals by reference, and the
  // test changes ok between calls to make the second one fail.
  os.launcher = [&](const std::string& url, std::string* error) {
    launched.push_back(url);
    if (!ok) *error = "cannot start xdg-open";
    return ok;
  };
  // The ampersand and the space must reach the launcher unchanged, with no quoting, escaping or
  // splitting on the way.
  EXPECT_TRUE(os.OpenUrl("https://store.example/apps/details?id=a&b=c d"));
  ok = false;
  EXPECT_FALSE(os.OpenUrl("https://example.org"));
  EXPECT_EQ(os.LastError(), "cannot start xdg-open");
  // The launcher received the second link as well; its failure came back through the return value
  // and the error text.
  EXPECT_EQ(launched,
            (Calls{"https://store.example/apps/details?id=a&b=c d", "https://example.org"}));
}

TEST(PlatformTest, OnlyWebAddressesReachTheDesktop) {
  // Accepted addresses start with http or https and hold no space, line break or control
  // character. "--help" stands for text that a launching command could take as an option instead
  // of an address.
  const struct {
    const char* url;
    bool web;
  } cases[] = {{"https://store.example/apps/details?id=com.partygame.app", true},
               {"http://127.0.0.1:8080/x", true},
               {"file:///etc/passwd", false},
               {"--help", false},
               {"https://a.example/ b", false},
               {"https://a.example/\nrm", false},
               {"https://a.example/\x01", false},
               {"javascript:alert(1)", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(engine::IsWebAddress(c.url), c.web) << c.url;
  std::string error;
  // The refusal comes with its own error text, so a caller can tell it from a launcher that failed
  // to start.
  EXPECT_FALSE(engine::OpenWithDesktop("file:///etc/passwd", &error));
  EXPECT_EQ(error, "not a web address: refused to open it");
}

TEST(PlatformTest, EachAppHasItsOwnStandIns) {
  App a;
  App b;
  // Both Apps are alive at once, so a record shared between them would show this call in b as
  // well.
  a.GetPlatform().Haptics().Play(engine::HapticPreset::Selection);
  EXPECT_EQ(a.GetPlatform().Haptics().Calls().size(), 1u);
  EXPECT_TRUE(b.GetPlatform().Haptics().Calls().empty());
}

}  // namespace

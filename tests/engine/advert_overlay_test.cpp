// The desktop's advert stand-in: its settings file, timed loads that fail as told, the overlay
// with its countdown and close button, and the callbacks in a mediation SDK's order. Also the
// events file the analytics and social stand-ins write, and the remote configuration file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/json_util.h"
#include "engine/platform.h"
#include "engine/platform_advert_overlay.h"
#include "engine/platform_event_file.h"
#include "engine/ui/inspect.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnit = "unit";
// Node path from the overlay's root down to its button. The countdown test looks it up both to see
// whether the button is active and to press it.
constexpr const char* kClose = "AdvertOverlay/Panel/CloseButton";

// An empty object is accepted, so each setting is optional, and a key the parser doesn't know is
// passed over rather than refused. Codes may be positive or negative, and their order in the list
// is kept.
TEST(AdvertSimulationSettingsFile, ReadsTheTimesAndFailureCodesAndRefusesBadValues) {
  auto ok = ParseAdvertSimulationSettings(
      R"({"loadSeconds": 0.5, "countdownSeconds": 3, "loadFailures": [204, -1009],
          "showFailures": [-1], "unknown": true})",
      "ads.json");
  ASSERT_TRUE(ok.Ok()) << ok.error;
  EXPECT_DOUBLE_EQ(ok.settings->loadSeconds, 0.5);
  EXPECT_DOUBLE_EQ(ok.settings->countdownSeconds, 3);
  EXPECT_EQ(ok.settings->loadFailures, (std::vector<int>{204, -1009}));
  EXPECT_EQ(ok.settings->showFailures, (std::vector<int>{-1}));
  EXPECT_TRUE(ParseAdvertSimulationSettings("{}", "ads.json").Ok());

  // Each entry breaks one rule: the top level must be an object, the text must be complete JSON, a
  // time may be neither negative nor as long as 601 seconds, a number may not be written as text,
  // a code must be a whole number inside a list, and 9999999999 is beyond a 32-bit int
  // (2147483647).
  const char* bad[] = {"[]",
                       "{",
                       R"({"loadSeconds": -1})",
                       R"({"countdownSeconds": 601})",
                       R"({"loadSeconds": "1"})",
                       R"({"loadFailures": [1.5]})",
                       R"({"loadFailures": ["204"]})",
                       R"({"showFailures": 204})",
                       R"({"loadFailures": [9999999999]})"};
  for (const char* text : bad) {
    auto r = ParseAdvertSimulationSettings(text, "ads.json");
    EXPECT_FALSE(r.Ok()) << text;
    // rfind with position 0 can match only at the very start, so this checks that the message
    // opens with the source name given to the parser.
    EXPECT_EQ(r.error.rfind("ads.json: ", 0), 0u) << r.error;
  }
  // Each code here is valid by itself; it is the length of the list, 65 entries, that gets it
  // refused. The comma goes before each entry but the first, so the text stays valid JSON.
  std::string many = R"({"loadFailures": [)";
  for (int i = 0; i < 65; ++i) many += (i ? ",1" : "1");
  EXPECT_FALSE(ParseAdvertSimulationSettings(many + "]}", "ads.json").Ok());
  EXPECT_FALSE(LoadAdvertSimulationSettings("/nonexistent/ads.json").Ok());
}

// Each test calls Install itself, as the settings differ, and must do so before using `overlay`,
// which is null until then.
class AdvertOverlayTest : public ::testing::Test {
 protected:
  // The callbacks all append to the one `calls` list, so a test can compare their order as well as
  // their number. Error codes go into the text, which lets a test tell one configured failure from
  // the next.
  void Install(AdvertSimulationSettings settings, bool closeByItself = false) {
    app.GetScreen().width = 540;
    app.GetScreen().height = 960;
    overlay = &AdvertStandInOverlay::Install(app, std::move(settings), closeByItself);
    Adverts& ads = app.GetPlatform().Adverts();
    ads.OnInterstitialLoaded.Add([this](auto&, auto&) { calls.push_back("loaded"); });
    ads.OnInterstitialLoadFailed.Add([this](auto&, const AdError& e) {
      calls.push_back("load failed " + std::to_string(e.code));
    });
    ads.OnInterstitialDisplayed.Add([this](auto&, auto&) { calls.push_back("displayed"); });
    ads.OnInterstitialDisplayFailed.Add([this](auto&, const AdError& e, auto&) {
      calls.push_back("display failed " + std::to_string(e.code));
    });
    ads.OnInterstitialHidden.Add([this](auto&, auto&) { calls.push_back("hidden"); });
    ads.OnInterstitialRevenuePaid.Add([this](auto&, auto&) { calls.push_back("revenue"); });
  }
  Adverts& Ads() { return app.GetPlatform().Adverts(); }
  void Step(double seconds) { app.StepFor(seconds); }

  App app;
  AdvertStandInOverlay* overlay = nullptr;
  std::vector<std::string> calls;
};

// With a load time of 1 s, nothing may arrive at 0.9 s and the advert must be there at 1.1 s. The
// overlay then counts down from 3: about 2.1 s in, some 0.9 s is left, which is shown rounded up
// as 1. The close button appears only once the full 3 s are over.
TEST_F(AdvertOverlayTest, LoadsOnTimeShowsTheOverlayAndClosesItAfterTheCountdown) {
  AdvertSimulationSettings s;
  s.loadSeconds = 1;
  s.countdownSeconds = 3;
  Install(s);
  App::Scope scope(app);
  Ads().LoadInterstitial(kUnit);
  Step(0.9);
  EXPECT_TRUE(calls.empty());
  Step(0.2);
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded"}));
  ASSERT_TRUE(Ads().IsInterstitialReady(kUnit));

  Ads().ShowInterstitial(kUnit);
  EXPECT_FALSE(ui::NodeActive(app, "AdvertOverlay/Panel")) << "the SDK answers a frame later";
  Step(1.0 / 60);
  EXPECT_TRUE(overlay->IsShowingAdvert());
  EXPECT_TRUE(ui::NodeActive(app, "AdvertOverlay/Panel"));
  EXPECT_EQ(ui::NodeText(app, "AdvertOverlay/Panel/Creative/Title"), "Advert");
  EXPECT_EQ(ui::NodeText(app, "AdvertOverlay/Panel/Countdown"), "Close in 3");
  EXPECT_FALSE(ui::NodeActive(app, kClose));
  Step(2.1);
  EXPECT_EQ(ui::NodeText(app, "AdvertOverlay/Panel/Countdown"), "Close in 1");
  Step(1);
  ASSERT_TRUE(ui::NodeActive(app, kClose));
  // No step follows the press, so the panel must go and the hidden and revenue callbacks must run
  // inside it.
  ASSERT_TRUE(ui::Press(app, kClose));
  EXPECT_FALSE(ui::NodeActive(app, "AdvertOverlay/Panel"));
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded", "displayed", "hidden", "revenue"}));
  EXPECT_FALSE(Ads().IsShowing(kUnit));
}

// The configured codes are used up one per attempt, in list order. The third load finds none left
// and succeeds, and the show then fails with the code from its own list.
TEST_F(AdvertOverlayTest, LoadsAndShowsFailWithTheConfiguredCodesFirst) {
  AdvertSimulationSettings s;
  s.loadSeconds = 0.5;
  s.loadFailures = {204, -1009};
  s.showFailures = {-5603};
  Install(s);
  App::Scope scope(app);
  for (int i = 0; i < 3; ++i) {
    Ads().LoadInterstitial(kUnit);
    // Longer than the 0.5 s load time, so each attempt has ended before the next one is asked for.
    Step(0.6);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"load failed 204", "load failed -1009", "loaded"}));
  calls.clear();
  Ads().ShowInterstitial(kUnit);
  Step(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"display failed -5603"}));
  EXPECT_FALSE(overlay->IsShowingAdvert());
}

// Nobody presses a button here: with `closeByItself` set, the end of the countdown closes the
// advert. It is still up after 1 s of the 2 s and gone at 2.2 s, with the same callbacks in the
// same order as a close by hand.
TEST_F(AdvertOverlayTest, WithoutAWindowTheAdvertClosesByItself) {
  AdvertSimulationSettings s;
  s.loadSeconds = 0;
  s.countdownSeconds = 2;
  Install(s, true);
  App::Scope scope(app);
  Ads().LoadInterstitial(kUnit);
  Step(0.1);
  Ads().ShowInterstitial(kUnit);
  Step(1);
  EXPECT_TRUE(overlay->IsShowingAdvert());
  Step(1.2);
  EXPECT_FALSE(overlay->IsShowingAdvert());
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded", "displayed", "hidden", "revenue"}));
}

// A line that doesn't parse fails the test but is left out of the result, which moves later
// entries up by one. A file that can't be opened gives an empty list, so callers check the size
// before they index.
std::vector<nlohmann::json> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<nlohmann::json> out;
  std::string line;
  while (std::getline(in, line)) {
    auto j = ParseJson(line);
    EXPECT_TRUE(j) << line;
    if (j) out.push_back(*j);
  }
  return out;
}

class EventFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testsupport::ScratchDir("events"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(EventFileTest, AnalyticsAndSocialEventsGoOneALineWithTheirTime) {
  App app;
  App::Scope scope(app);
  // Pins the clock, so the written time can be compared exactly: 1767225600250 ms after the epoch
  // is 2026-01-01 00:00:00 UTC plus 250 ms.
  app.GetTime().wallClock = [] {
    return std::chrono::system_clock::time_point{} + std::chrono::milliseconds(1767225600250);
  };
  app.GetPlatform().SetEventFile(std::make_shared<EventFile>(dir / "analytics.jsonl"));
  Analytics& analytics = app.GetPlatform().Analytics();
  // Set before Initialize, yet its line is expected second, after the one for the initialisation.
  analytics.SetRemoteValue("InterFreqSeconds", "90");
  analytics.Initialize();
  analytics.AddProgressionEvent(ProgressionStatus::Start, "10SecPlayed", "Draw It");
  // The quotes and the real line break must be escaped in the file. A raw break would split this
  // event over two lines, and both the parsing and the count of seven would fail.
  analytics.AddErrorEvent(ErrorSeverity::Error, "3[Quiz] broken \"quote\"\nline");
  analytics.AddAdEvent(AdAction::FailedShow, AdType::Interstitial, "Net", "menu",
                       AdErrorCategory::NoFill);
  app.GetPlatform().SocialEvents().Initialize();
  app.GetPlatform().SocialEvents().LogAppEvent("content_view");

  auto lines = ReadLines(dir / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0]["time"], "2026-01-01T00:00:00.250Z");
  EXPECT_EQ(lines[0]["event"], "analytics_initialize");
  EXPECT_EQ(lines[1]["event"], "remote_config");
  EXPECT_EQ(lines[1]["values"]["InterFreqSeconds"], "90");
  EXPECT_EQ(lines[2]["progression02"], "Draw It");
  EXPECT_EQ(lines[3]["severity"], "Error");
  EXPECT_EQ(lines[3]["text"], "3[Quiz] broken \"quote\"\nline");
  EXPECT_EQ(lines[4]["error"], "NoFill");
  EXPECT_EQ(lines[5]["event"], "social_initialize");
  EXPECT_EQ(lines[6]["name"], "content_view");
}

// With a limit of 400 bytes the twelve events don't fit in one file. The newest must end the
// current file, and the last number in the old file must come directly before the first in the
// current one, so no event is lost or written twice at the switch.
TEST_F(EventFileTest, AFullFileMovesAsideAndANewOneStarts) {
  EventFile file(dir / "e.jsonl", 400);
  auto now = std::chrono::system_clock::now();
  for (int i = 0; i < 12; ++i) file.Write("tick", {{"n", i}}, now);
  EXPECT_TRUE(file.Ok());
  EXPECT_LE(fs::file_size(dir / "e.jsonl"), 400u);
  auto current = ReadLines(dir / "e.jsonl");
  auto old = ReadLines(dir / "e.jsonl.1");
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(old.empty());
  EXPECT_EQ(current.back()["n"], 11);
  EXPECT_EQ(old.back()["n"].get<int>() + 1, current.front()["n"].get<int>());
}

TEST_F(EventFileTest, TheRemoteConfigurationFileGivesEveryValueAsText) {
  fs::create_directories(dir);
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // the path is handed to the loader.
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  };
  App app;
  App::Scope scope(app);
  Analytics& analytics = app.GetPlatform().Analytics();
  std::string error;
  ASSERT_TRUE(analytics.LoadRemoteConfig(
      write("ok.json", R"({"InterFreqSeconds": 90, "Ratio": 0.5, "Name": "x", "On": true,
                          "List": [1, 2]})"),
      error))
      << error;
  // Text comes back without its quotes, and other values as their JSON text. The list loses the
  // space it had in the file, giving `[1,2]`.
  EXPECT_EQ(analytics.GetRemoteValue("InterFreqSeconds"), "90");
  EXPECT_EQ(analytics.GetRemoteValue("Ratio"), "0.5");
  EXPECT_EQ(analytics.GetRemoteValue("Name"), "x");
  EXPECT_EQ(analytics.GetRemoteValue("On"), "true");
  EXPECT_EQ(analytics.GetRemoteValue("List"), "[1,2]");

  // The error must name the file, whether its JSON is well formed but not an object, as with
  // `[1]`, or breaks off halfway.
  for (const char* bad : {"[1]", "{\"a\":", ""}) {
    EXPECT_FALSE(analytics.LoadRemoteConfig(write("bad.json", bad), error)) << bad;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
  }
  EXPECT_EQ(analytics.GetRemoteValue("InterFreqSeconds"), "90") << "a bad file changes nothing";
  EXPECT_FALSE(analytics.LoadRemoteConfig(dir / "missing.json", error));
}

}  // namespace
}  // namespace engine

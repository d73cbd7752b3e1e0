// The app services as partygame sets them up: the flags, the events file in the data folder,
// onboarding on a first launch, and the advert overlay on the second Continue tap of an end
// screen (raised here by a stand-in for the end screen).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/app_run.h"
#include "app/app_services_setup.h"
#include "app/command_line.h"
#include "app/menu_scene.h"
#include "call/call_setup.h"
#include "core/app/app_scenes.h"
#include "core/app/game_manager.h"
#include "core/app/user_data.h"
#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/json_util.h"
#include "engine/platform.h"
#include "engine/platform_advert_overlay.h"
#include "engine/preferences.h"
#include "engine/ui/inspect.h"
#include "services/inter_ad_manager.h"
#include "tests/support/scratch_dir.h"

namespace game {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AppServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::ScratchDir("partygame-services");
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path Write(const char* name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  // A headless partygame run; its exit code, with its output in `out`.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--data-dir", (dir / "data").string()});
    auto parsed = ParseCommandLine(args);
    EXPECT_EQ(parsed.error, "");
    std::ostringstream stream;
    int code = RunApp(parsed.options, stream);
    out = stream.str();
    return code;
  }
  // The app as partygame builds it (without a window), in `app`.
  // `windowed`: the services as a window has them (nothing is drawn here).
  void Launch(CommandLine options = {}, bool windowed = false) {
    engine::AppOptions appOptions;
    appOptions.dataDir = dir / "data";
    app = std::make_unique<engine::App>(appOptions);
    engine::App::Scope scope(*app);
    app->GetScreen().width = 540;
    app->GetScreen().height = 960;
    RegisterAppScenes(*app);
    std::string error;
    ASSERT_TRUE(SetUpAppServices(*app, options, windowed, error)) << error;
    AddMainSceneBuilder(*app, CreateCallManagers);
    AddScreens(*app);
    app->LoadScene(kBootSceneIndex);
    app->StepFor(2.5);
  }
  void TapContinue() {
    engine::App::Scope scope(*app);
    EventManager::I()->InvokeOnLocalPlayerPressedTapToContinueOnEnd();
    app->Step(1.0 / 60);
  }

  fs::path dir;
  std::string out;
  std::unique_ptr<engine::App> app;
};

TEST_F(AppServicesTest, TheFlagsStoreTheNicknameAndTheRemoteConfigurationReachesTheEventsFile) {
  fs::path config = Write("remote.json", R"({"InterFreqSeconds": 45})");
  ASSERT_EQ(Run({"--nickname", "Tess", "--remote-config", config.string(), "--frames", "200"}), 0)
      << out;
  std::string events = Slurp(dir / "data" / kAnalyticsEventsFile);
  EXPECT_NE(
      events.find(R"("event":"remote_config","ready":true,"values":{"InterFreqSeconds":"45"})"),
      std::string::npos)
      << events;
  EXPECT_NE(events.find(R"("event":"ad","action":"Loaded")"), std::string::npos) << events;
  engine::Preferences prefs(dir / "data" / "prefs.json");
  EXPECT_EQ(prefs.GetString(UserData::kNicknameKey), "Tess");
}

TEST_F(AppServicesTest, ABadNicknameOrFileStopsTheRunWithItsReason) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  fs::path broken = Write("broken.json", "{\"a\": ");
  fs::path ads = Write("ads.json", R"({"loadFailures": ["x"]})");
  const Case cases[] = {
      {{"--nickname", "T"}, "--nickname: Nickname must be at least 2 characters."},
      {{"--nickname", "Bad!"}, "--nickname: Invalid character '!'."},
      {{"--remote-config", broken.string()}, broken.string()},
      {{"--advert-settings", ads.string()}, "\"loadFailures\" holds a value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.args[0];
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
  }
}

TEST_F(AppServicesTest, AFirstLaunchOpensOnboardingAndANicknameSkipsIt) {
  Launch();
  EXPECT_TRUE(engine::ui::NodeActive(*app, "Canvas/OnBoarding/Welcome"));
  EXPECT_FALSE(engine::ui::NodeActive(*app, "Canvas/UIMenuHolder"));
  // Closed before the flow ends (the screens have stored a default nickname by now): the
  // next launch opens it again.
  app.reset();
  Launch();
  EXPECT_TRUE(engine::ui::NodeActive(*app, "Canvas/OnBoarding/Welcome"));

  CommandLine named;
  named.nickname = "Tess";
  app.reset();
  fs::remove_all(dir / "data");
  Launch(named);
  EXPECT_FALSE(engine::ui::NodeActive(*app, "Canvas/OnBoarding"));
  EXPECT_TRUE(engine::ui::NodeActive(*app, "Canvas/UIMenuHolder/MainMenu"));
}

TEST_F(AppServicesTest, ThePermissionPopupHasTheDesktopsSettingsPage) {
  CommandLine named;
  named.nickname = "Tess";
  Launch(named);
  EXPECT_TRUE(app->GetPlatform().Permissions().desktopSettingsPage);
}

TEST_F(AppServicesTest, InAWindowTheReviewPromptIsADialogAndNoBrowserOpens) {
  CommandLine named;
  named.nickname = "Tess";
  Launch(named, true);
  const std::string dialog = "ReviewDialog/Panel";
  const std::string card = dialog + "/Card/";
  // The first end screen asks for a review.
  {
    engine::App::Scope scope(*app);
    GameManager::I()->ChangeGameState(GamePhase::End);
  }
  app->Step(1.0 / 60);
  ASSERT_TRUE(engine::ui::NodeActive(*app, dialog));
  EXPECT_EQ(engine::ui::NodeText(*app, card + "Title"), "Enjoying partygame?");
  EXPECT_FALSE(app->GetPlatform().OsBridge().WasCalled("OpenUrl"));
  // Submit waits for a star.
  ASSERT_TRUE(engine::ui::Press(*app, card + "SubmitButton"));
  EXPECT_TRUE(engine::ui::NodeActive(*app, dialog));
  ASSERT_TRUE(engine::ui::Press(*app, card + "Stars/Star4"));
  ASSERT_TRUE(engine::ui::Press(*app, card + "SubmitButton"));
  EXPECT_FALSE(engine::ui::NodeActive(*app, dialog));
  EXPECT_TRUE(app->GetLog().Contains("[StoreReview] review submitted: 4 stars"));

  // The menu's Rate-us button (on a rating card) asks again, whatever the schedule says.
  {
    engine::App::Scope scope(*app);
    GameManager::I()->ChangeGameState(GamePhase::Menu);
    engine::ui::FindNode(*app, "Canvas/UIMenuHolder/MainMenu/HostJoin/RateUsActions")
        ->SetActive(true);
  }
  app->Step(1.0 / 60);
  ASSERT_TRUE(
      engine::ui::Press(*app, "Canvas/UIMenuHolder/MainMenu/HostJoin/RateUsActions/RateUsButton"));
  app->Step(1.0 / 60);
  ASSERT_TRUE(engine::ui::NodeActive(*app, dialog));
  ASSERT_TRUE(engine::ui::Press(*app, card + "NotNowButton"));
  EXPECT_FALSE(engine::ui::NodeActive(*app, dialog));
  EXPECT_FALSE(app->GetPlatform().OsBridge().WasCalled("OpenUrl"));
}

TEST_F(AppServicesTest, TheSecondContinueTapOfAnEndScreenShowsTheAdvertOverlay) {
  CommandLine named;
  named.nickname = "Tess";
  Launch(named);
  app->StepFor(1.1);  // the first advert loads in a second
  TapContinue();
  EXPECT_FALSE(engine::ui::NodeActive(*app, "AdvertOverlay/Panel"));
  TapContinue();
  app->Step(1.0 / 60);
  EXPECT_TRUE(engine::ui::NodeActive(*app, "AdvertOverlay/Panel"));
  EXPECT_EQ(engine::ui::NodeText(*app, "AdvertOverlay/Panel/Creative/Title"), "Advert");
  // Headless, nobody can tap the close button: the advert closes when its countdown ends.
  app->StepFor(5.5);
  EXPECT_FALSE(engine::ui::NodeActive(*app, "AdvertOverlay/Panel"));
  std::string events = Slurp(dir / "data" / kAnalyticsEventsFile);
  EXPECT_NE(events.find(R"("event":"ad","action":"Show")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("event":"impression")"), std::string::npos) << events;
}

}  // namespace
}  // namespace game

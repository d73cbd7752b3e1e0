// The app's own screens in a real window (an Xvfb of the test's own with Mesa's software GL),
// driven through the toolkit's event path as a player would: each onboarding step, the settings
// panel with a pair of frames at the lowest and highest graphics quality, and the advert
// overlay. Checked with region probes; the PNGs stay in the build folder's screenshots/.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/app_services_setup.h"
#include "app/menu_scene.h"
#include "call/call_setup.h"
#include "core/app/app_scenes.h"
#include "core/app/character_looks.h"
#include "core/app/character_model_config.h"
#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"
#include "engine/scene_object.h"
#include "engine/ui/inspect.h"
#include "engine/window.h"
#include "tests/e2e_window/screen_probes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/x_server.h"
#include "ui/menu/settings_manager.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::ui::NodeActive;
using engine::ui::Press;
using testsupport::Luma;
using testsupport::RegionStats;
using testsupport::Stats;

class ScreensWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testsupport::WhyNoWindow()) GTEST_SKIP() << *why;
    dir = testsupport::ScratchDir("partygame-screens");
  }
  void TearDown() override {
    window.reset();
    app.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The app as partygame builds it in a 540 x 960 window; `nickname` skips onboarding.
  void Launch(const std::string& nickname = "") {
    engine::AppOptions options;
    options.dataDir = dir;
    app = std::make_unique<engine::App>(options);
    engine::App::Scope scope(*app);
    RegisterAppScenes(*app);
    CommandLine line;
    if (!nickname.empty()) line.nickname = nickname;
    std::string error;
    ASSERT_TRUE(SetUpAppServices(*app, line, true, error)) << error;
    AddMainSceneBuilder(*app, CreateCallManagers);
    AddScreens(*app);
    engine::WindowOptions w;
    w.vsync = false;
    window = engine::Window::Open(*app, w);
    if (!window) GTEST_SKIP() << "no OpenGL window";
    app->LoadScene(kBootSceneIndex);
    app->StepFor(2.3);
  }
  // The next frame, written to screenshots/`name`.
  engine::Image Shot(const std::string& name) {
    window->RequestCapture();
    app->Step(1.0 / 60);
    std::optional<engine::Image> image = window->TakeCapture();
    EXPECT_TRUE(image);
    if (!image) return engine::Image(1, 1);
    std::string error;
    EXPECT_TRUE(engine::WritePng(testsupport::ArtefactDir() / name, *image, &error)) << error;
    return *image;
  }
  void Wait(double seconds) { app->StepFor(seconds); }
  bool Tap(const std::string& path) { return Press(*app, path); }

  fs::path dir;
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::Window> window;
};

TEST_F(ScreensWindowTest, EachOnboardingStepAsANewPlayerSeesIt) {
  Launch();
  ASSERT_TRUE(window);
  const std::string flow = "Canvas/OnBoarding/";

  engine::Image welcome = Shot("onboarding_1_welcome.png");
  EXPECT_GT(Luma(Stats(welcome, 0.12f, 0.80f, 0.88f, 0.98f).mean), 0.8f) << "the card";
  EXPECT_GT(Stats(welcome, 0.15f, 0.12f, 0.85f, 0.20f).lumaSpread, 0.15f) << "the title";

  // A finger slides the card up.
  engine::ui::DragAt(*app, {270, 120}, {0, 500}, 10);
  Wait(2.6);
  engine::Image social = Shot("onboarding_2_social.png");
  ASSERT_TRUE(NodeActive(*app, flow + "Social/ContinueButton"));
  EXPECT_EQ(engine::ui::NodeText(*app, flow + "Social/TopText/RoomAmount"), "150.000");
  RegionStats amount = Stats(social, 0.2f, 0.24f, 0.8f, 0.31f);
  EXPECT_GT(amount.mean.r, amount.mean.b) << "the yellow number";
  EXPECT_GT(amount.lumaSpread, 0.15f);
  // The avatars' pictures are drawn: more than their plain circles.
  EXPECT_GT(Stats(social, 0.42f, 0.58f, 0.58f, 0.70f).lumaSpread, 0.08f);

  ASSERT_TRUE(Tap(flow + "Social/ContinueButton"));
  Wait(0.8);
  engine::Image name = Shot("onboarding_3_name.png");
  const std::string suggested =
      engine::ui::NodeText(*app, flow + "NameSelection/NameField/Placeholder");
  EXPECT_EQ(suggested.rfind("Player", 0), 0u) << suggested;
  EXPECT_GT(Luma(Stats(name, 0.20f, 0.38f, 0.30f, 0.42f).mean), 0.85f) << "the name field";
  EXPECT_GT(Stats(name, 0.3f, 0.37f, 0.7f, 0.43f).lumaSpread, 0.08f) << "the suggested name";
  RegionStats next = Stats(name, 0.3f, 0.60f, 0.7f, 0.64f);
  EXPECT_GT(next.mean.g, next.mean.r + 0.3f) << "a valid (empty) field: the green Next";

  ASSERT_TRUE(engine::ui::Type(*app, flow + "NameSelection/NameField", "Mia"));
  ASSERT_TRUE(Tap(flow + "NameSelection/NextButton"));
  Wait(2.6);
  engine::Image characters = Shot("onboarding_4_character.png");
  EXPECT_TRUE(NodeActive(*app, flow + "CharacterSelection/ContinueButton"));
  // Eight characters in two rows, each a picture of its own.
  EXPECT_GT(Stats(characters, 0.05f, 0.30f, 0.95f, 0.42f).lumaSpread, 0.1f);
  EXPECT_GT(Stats(characters, 0.05f, 0.45f, 0.95f, 0.57f).lumaSpread, 0.1f);

  ASSERT_TRUE(Tap(flow + "CharacterSelection/Avatars/Avatar2"));
  engine::Image chosen = Shot("onboarding_4_character_chosen.png");
  ASSERT_TRUE(Tap(flow + "CharacterSelection/ContinueButton"));
  Wait(2.8);
  engine::Image permission = Shot("onboarding_5_permission.png");
  EXPECT_EQ(engine::ui::NodeText(*app, flow + "Permission/CharHolder/PlayerName"), "Mia");
  ASSERT_TRUE(NodeActive(*app, flow + "Permission/ContinueHolder"));
  // The player's character drawn by the off-screen camera, between the name and the button.
  RegionStats character = Stats(permission, 0.35f, 0.45f, 0.65f, 0.70f);
  EXPECT_GT(character.lumaSpread, 0.08f);

  ASSERT_TRUE(Tap(flow + "Permission/ContinueHolder/ContinueButton"));
  Wait(3.3);
  // The store's review prompt, as a dialog over the step: no browser opens.
  engine::Image prompt = Shot("onboarding_6_review_prompt.png");
  EXPECT_TRUE(app->GetPlatform().StoreReview().WasCalled("LaunchReviewFlow"));
  EXPECT_FALSE(app->GetPlatform().OsBridge().WasCalled("OpenUrl"));
  ASSERT_TRUE(NodeActive(*app, "ReviewDialog/Panel"));
  EXPECT_GT(Luma(Stats(prompt, 0.2f, 0.55f, 0.8f, 0.57f).mean), 0.85f) << "the light card";
  EXPECT_GT(Stats(prompt, 0.25f, 0.395f, 0.75f, 0.42f).lumaSpread, 0.15f) << "the title";
  ASSERT_TRUE(Tap("ReviewDialog/Panel/Card/Stars/Star5"));
  engine::Image starred = Shot("onboarding_6_review_stars.png");
  RegionStats fifth = Stats(starred, 0.73f, 0.503f, 0.75f, 0.518f);
  EXPECT_GT(fifth.mean.r, fifth.mean.b + 0.3f) << "the picked stars are gold";
  ASSERT_TRUE(Tap("ReviewDialog/Panel/Card/SubmitButton"));
  EXPECT_FALSE(NodeActive(*app, "ReviewDialog/Panel"));
  engine::Image rating = Shot("onboarding_6_rating.png");
  RegionStats stars = Stats(rating, 0.47f, 0.455f, 0.53f, 0.485f);
  EXPECT_GT(stars.mean.r, stars.mean.b) << "the middle star is yellow";

  ASSERT_TRUE(Tap(flow + "Rating/ContinueHolder/ContinueButton"));
  Wait(0.5);
  engine::Image menu = Shot("onboarding_done_menu.png");
  EXPECT_FALSE(NodeActive(*app, "Canvas/OnBoarding"));
  RegionStats find = Stats(menu, 0.35f, 0.82f, 0.78f, 0.88f);
  EXPECT_GT(find.mean.b, find.mean.r + 0.3f) << "the menu's matchmaking button";
  (void)chosen;
}

// A game's scene in the Game phase: a camera on a character, as the games draw them, with the
// menu's backdrop put away.
void AddGameScene(engine::App& app) {
  engine::App::Scope scope(app);
  engine::ui::FindNode(app, "Canvas/MenuBackground")->SetActive(false);
  engine::SceneObject& stage = app.CreateObject("Stage");
  CharacterModelConfig& rig = CreateCharacterRig(stage);
  rig.ConfigChar(4, false);
  engine::SceneObject& cameraObject = app.CreateObject("GameCamera");
  // In front of the character, looking back at its face.
  cameraObject.GetTransform().localPosition = {0, 1.2f, 2.4f};
  cameraObject.GetTransform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.backgroundColor = {0.55f, 0.8f, 0.95f, 1};
  camera.isMainCamera = true;
  engine::SceneObject& sun = app.CreateObject("Sun");
  sun.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(40, 30, 0)));
  sun.AddComponent<engine::Light>();
  GameManager::I()->ChangeGameState(GamePhase::Game);
}

// Pixels per row, in a band of rows, that are neither the sky behind the character nor its dark
// trousers: the blend pixels along the edges, which a scaled-up scene has more of.
float EdgeBlendsPerRow(const engine::Image& image, float y0, float y1) {
  const glm::vec3 sky{0.55f, 0.8f, 0.95f};
  int ay = static_cast<int>(y0 * image.height), by = static_cast<int>(y1 * image.height);
  int blends = 0;
  for (int y = ay; y < by; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.Pixel(x, y);
      glm::vec3 c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      bool isSky = glm::length(c - sky) < 0.06f;
      bool isDark = Luma(c) < 0.16f;
      if (!isSky && !isDark) ++blends;
    }
  return static_cast<float>(blends) / static_cast<float>(std::max(1, by - ay));
}

TEST_F(ScreensWindowTest, TheSettingsPanelAndTheGraphicsQualityItSets) {
  Launch("Mia");
  ASSERT_TRUE(window);
  const std::string gear =
      "Canvas/UIMenuHolder/MainMenu/HostJoin/GameActions/JoinOrHost/Row/"
      "MenuSettingsButton";
  ASSERT_TRUE(Tap(gear));
  Wait(0.2);
  engine::Image panel = Shot("settings_panel.png");
  EXPECT_GT(Luma(Stats(panel, 0.12f, 0.25f, 0.88f, 0.30f).mean), 0.7f) << "the light card";
  EXPECT_GT(Stats(panel, 0.3f, 0.22f, 0.7f, 0.27f).lumaSpread, 0.12f) << "the title";
  EXPECT_EQ(engine::ui::NodeText(*app, "Canvas/SettingsPanel/Card/EffectsVolume/Value"), "60");
  EXPECT_EQ(engine::ui::NodeText(*app, "Canvas/SettingsPanel/Card/Version"), "v" PARTY_VERSION);
  ASSERT_TRUE(Tap("Canvas/SettingsPanel/Card/CloseButton"));

  // In a game: the gear, its menu, the panel, graphics quality to each end.
  AddGameScene(*app);
  Wait(0.2);
  auto setQuality = [&](float t) {
    ASSERT_TRUE(Tap("Canvas/InGameSettings/GearButton"));
    Wait(0.3);
    ASSERT_TRUE(Tap("Canvas/InGameSettings/Dropdown/SettingsButton"));
    auto track = engine::ui::NodeScreenRect(*app,
                                            "Canvas/SettingsPanel/Card/GraphicQuality/"
                                            "Slider/HandleArea");
    ASSERT_TRUE(track);
    engine::ui::PressAt(*app, {track->x + track->width * t, track->y + track->height / 2});
    ASSERT_TRUE(Tap("Canvas/SettingsPanel/Card/CloseButton"));
    Wait(0.3);
  };
  setQuality(0);
  engine::Image low = Shot("render_scale_low.png");
  EXPECT_EQ(window->GetRenderer().LastStats().sceneWidth, 270);
  EXPECT_EQ(app->Prefs().GetInt(SettingsManager::GraphicQualityKey), 0);
  setQuality(1);
  engine::Image high = Shot("render_scale_high.png");
  EXPECT_EQ(window->GetRenderer().LastStats().sceneWidth, 540);
  EXPECT_EQ(app->Prefs().GetInt(SettingsManager::GraphicQualityKey), 100);
  // Rows through the trousers: four edges against the sky, each blurred at half scale.
  float lowBlends = EdgeBlendsPerRow(low, 0.75f, 0.86f);
  float highBlends = EdgeBlendsPerRow(high, 0.75f, 0.86f);
  EXPECT_GT(lowBlends, highBlends + 1.5f) << lowBlends << " vs " << highBlends;
}

TEST_F(ScreensWindowTest, TheSecondContinueOfAnEndScreenShowsTheAdvertOverlay) {
  Launch("Mia");
  ASSERT_TRUE(window);
  Wait(1.2);
  for (int tap = 0; tap < 2; ++tap) {
    engine::App::Scope scope(*app);
    EventManager::I()->InvokeOnLocalPlayerPressedTapToContinueOnEnd();
    Wait(0.1);
  }
  engine::Image counting = Shot("advert_overlay.png");
  ASSERT_TRUE(NodeActive(*app, "AdvertOverlay/Panel"));
  EXPECT_LT(Luma(Stats(counting, 0.0f, 0.05f, 0.1f, 0.15f).mean), 0.1f) << "dark all over";
  RegionStats creative = Stats(counting, 0.15f, 0.35f, 0.85f, 0.65f);
  EXPECT_GT(creative.mean.r, creative.mean.b + 0.3f) << "the yellow creative";
  EXPECT_GT(creative.lumaSpread, 0.1f) << "its \"Advert\" text";
  EXPECT_GT(Stats(counting, 0.45f, 0.02f, 0.98f, 0.07f).lumaSpread, 0.05f) << "the countdown";
  EXPECT_FALSE(NodeActive(*app, "AdvertOverlay/Panel/CloseButton"));

  Wait(5);
  engine::Image closable = Shot("advert_overlay_closable.png");
  ASSERT_TRUE(NodeActive(*app, "AdvertOverlay/Panel/CloseButton"));
  EXPECT_GT(Luma(Stats(closable, 0.86f, 0.05f, 0.9f, 0.07f).mean), 0.7f) << "the close button";
  ASSERT_TRUE(Tap("AdvertOverlay/Panel/CloseButton"));
  EXPECT_FALSE(NodeActive(*app, "AdvertOverlay/Panel"));
  EXPECT_TRUE(app->GetPlatform().Adverts().WasCalled("Hidden"));
}

}  // namespace
}  // namespace game

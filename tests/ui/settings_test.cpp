// The settings panel through the toolkit's event path: defaults and their mappings, live
// sliders stored on close, switches stored at once, the version label and links, the menu's
// settings button, and the in-game gear menu that folds on an outside touch.

#include <string>

#include <gtest/gtest.h>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/app/render_pipeline_utility.h"
#include "core/room/event_manager.h"
#include "engine/animator.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/render/light.h"
#include "engine/ui/inspect.h"
#include "engine/ui/slider.h"
#include "tests/ui/menu_screens.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu/main_menu_factory.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/settings_factory.h"
#include "ui/menu/settings_manager.h"
#include "ui/menu/ui_in_game_settings_button.h"
#include "ui/menu/ui_settings.h"
#include "ui/menu/ui_settings_toggle.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using engine::ui::Press;

// Paths follow the node names given by the screen factories, so renaming a node there breaks the
// lookups here.
constexpr const char* kPanel = "Canvas/SettingsPanel";
constexpr const char* kEffects = "Canvas/SettingsPanel/Card/EffectsVolume";
constexpr const char* kGraphics = "Canvas/SettingsPanel/Card/GraphicQuality";
constexpr const char* kVibration = "Canvas/SettingsPanel/Card/Vibration/Toggle";
constexpr const char* kClose = "Canvas/SettingsPanel/Card/CloseButton";
constexpr const char* kGear = "Canvas/InGameSettings/GearButton";
constexpr const char* kDropdown = "Canvas/InGameSettings/Dropdown";

class SettingsTest : public UiFixture {
 protected:
  // Replaces the base fixture's square screen with a portrait one and creates the services that
  // the settings act on. They exist before Build so that the stored values have something to be
  // applied to.
  SettingsTest() {
    app.GetScreen().width = 1080;
    app.GetScreen().height = 1920;
    app.CreateObject("GameManager").AddComponent<GameManager>();
    app.CreateObject("EventManager").AddComponent<EventManager>();
    audio = &app.CreateObject("AudioService").AddComponent<Audio::AudioService>();
    call = &app.CreateObject("LocalVideoCallController").AddComponent<LocalVideoCallController>();
  }
  // The panel as the main scene builds it, on a store holding `stored`.
  void Build(std::initializer_list<std::pair<const char*, int>> stored = {}) {
    engine::App::Scope scope(app);
    // The store is filled before the screens are created, because the settings take their starting
    // values from it. Writing a key after Build would not test loading.
    for (auto& [key, value] : stored) app.Prefs().SetInt(key, value);
    app.GetPlatform().OsBridge().SetVersionName("1.2.3");
    settings = &CreateSettingsScreens(canvas->GetObject());
    manager = settings->settingsManager;
    // One frame lets the new components start and apply what they loaded.
    Step();
  }
  float RenderScale() { return engine::GetRenderSettings(app).renderScale; }
  UI_SettingsToggle& Vibration() { return *settings->toggles.front(); }
  // Moves a slider as a finger does: a press at the fraction `t` of its track.
  void SlideTo(const std::string& row, float t) {
    auto rect = engine::ui::NodeScreenRect(app, row + "/Slider/HandleArea");
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(rect);
    // The fraction maps straight to the value: 0.2 of the track gives about 20. Callers allow an
    // error of 1, since the press lands on a screen position and not on an exact value.
    engine::ui::PressAt(app, {rect->x + rect->width * t, rect->y + rect->height / 2});
  }

  // The app owns all of these. The settings and manager pointers stay null until Build has run.
  Audio::AudioService* audio = nullptr;
  UI_Settings* settings = nullptr;
  SettingsManager* manager = nullptr;
  LocalVideoCallController* call = nullptr;
};

TEST_F(SettingsTest, AnEmptyStoreGivesTheDefaultsAndTheirMappings) {
  Build();
  EXPECT_EQ(manager->currentVolume, 60);
  EXPECT_FLOAT_EQ(audio->audioVolumeMultiplier, 0.6f);
  EXPECT_FLOAT_EQ(call->callVolumeMultiplier, 1.0f);
  // The default is the middle of the range: quality 50 maps to 0.75, halfway between 0.5 and 1.
  EXPECT_FLOAT_EQ(RenderScale(), 0.75f);
  EXPECT_FALSE(NodeActive(app, kPanel)) << "the panel starts hidden";
  EXPECT_EQ(NodeText(app, "Canvas/SettingsPanel/Card/Version"), "v1.2.3");
  EXPECT_TRUE(Vibration().IsOn());
}

TEST_F(SettingsTest, StoredValuesMapToVolumeAndRenderScale) {
  struct Case {
    int effects, call, graphics;
    float multiplier, callMultiplier, scale;
  };
  // Volumes are divided by 100, and quality runs linearly from 0.5 at 0 to 1.0 at 100. In the last
  // row 250 and 130 are held at 100 and -4 at 0.
  const Case cases[] = {{20, 35, 0, 0.2f, 0.35f, 0.5f},
                        {100, 0, 100, 1.0f, 0.0f, 1.0f},
                        {0, 100, 50, 0.0f, 1.0f, 0.75f},
                        {250, -4, 130, 1.0f, 0.0f, 1.0f}};  // out of range: the nearest end
  for (const Case& c : cases) {
    // A new app for each row keeps stored keys and components of one case out of the next. The
    // inner scope makes it the current app in place of the fixture's.
    engine::App fresh;
    engine::App::Scope scope(fresh);
    fresh.CreateObject("GameManager").AddComponent<GameManager>();
    auto& a = fresh.CreateObject("AudioService").AddComponent<Audio::AudioService>();
    fresh.Prefs().SetInt(SettingsManager::SFXVolumeKey, c.effects);
    fresh.Prefs().SetInt(SettingsManager::CallVolumeKey, c.call);
    fresh.Prefs().SetInt(SettingsManager::GraphicQualityKey, c.graphics);
    auto& voices =
        fresh.CreateObject("LocalVideoCallController").AddComponent<LocalVideoCallController>();
    // The manager is added without any panel, which shows that applying stored values does not
    // depend on the UI.
    fresh.CreateObject("Settings").AddComponent<SettingsManager>();
    fresh.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(a.audioVolumeMultiplier, c.multiplier) << c.effects;
    EXPECT_FLOAT_EQ(voices.callVolumeMultiplier, c.callMultiplier) << c.call;
    EXPECT_FLOAT_EQ(engine::GetRenderSettings(fresh).renderScale, c.scale) << c.graphics;
  }
  EXPECT_FLOAT_EQ(SettingsManager::RenderScaleFor(0), 0.5f);
  EXPECT_FLOAT_EQ(SettingsManager::RenderScaleFor(50), 0.75f);
  EXPECT_FLOAT_EQ(SettingsManager::RenderScaleFor(100), 1.0f);
}

TEST_F(SettingsTest, SliderValuesRoundHalfToEvenForTextAndEffect) {
  struct Case {
    float value;
    int shown;
  };
  // A half goes to the even neighbour: 62.5 becomes 62 but 63.5 becomes 64, where rounding halves
  // up would give 63 for the first. These halves are exact in a float, so they are true ties; 42.4
  // is the ordinary case.
  const Case cases[] = {{62.5f, 62}, {63.5f, 64}, {0.5f, 0}, {1.5f, 2}, {99.5f, 100}, {42.4f, 42}};
  Build();
  settings->OpenSettings();
  for (const Case& c : cases) {
    settings->volumeSlider->SetValue(c.value);
    EXPECT_EQ(NodeText(app, std::string(kEffects) + "/Value"), std::to_string(c.shown)) << c.value;
    EXPECT_EQ(manager->currentVolume, c.shown) << c.value;
    // The effect is computed from the rounded number, so 62.5 plays at 0.62 and agrees with the
    // text shown.
    EXPECT_FLOAT_EQ(audio->audioVolumeMultiplier, c.shown / 100.0f);
  }
}

TEST_F(SettingsTest, SlidersApplyLiveAndAreStoredOnlyWhenThePanelCloses) {
  // 80 differs from the default of 60, so the checks can tell a loaded value from a default one.
  Build({{SettingsManager::SFXVolumeKey, 80}});
  settings->OpenSettings();
  EXPECT_TRUE(NodeActive(app, kPanel));
  EXPECT_EQ(NodeText(app, std::string(kEffects) + "/Value"), "80");
  SlideTo(kEffects, 0.2f);
  EXPECT_NEAR(manager->currentVolume, 20, 1);
  EXPECT_NEAR(audio->audioVolumeMultiplier, 0.2f, 0.011f);
  SlideTo(kGraphics, 1.0f);
  EXPECT_FLOAT_EQ(RenderScale(), 1.0f) << "the render scale follows at once";
  SlideTo("Canvas/SettingsPanel/Card/CallVolume", 0.5f);
  // Unlike the two sliders above, the call volume is checked after a couple of frames and not
  // right after the press.
  Step(2);
  EXPECT_NEAR(call->callVolumeMultiplier, 0.5f, 0.011f) << "the voices follow at once";
  EXPECT_EQ(app.Prefs().GetInt(SettingsManager::SFXVolumeKey, -1), 80) << "nothing stored yet";
  // The key was never stored, so its absence shows that moving the slider wrote nothing, not even
  // the default.
  EXPECT_FALSE(app.Prefs().HasKey(SettingsManager::GraphicQualityKey));

  ASSERT_TRUE(Press(app, kClose));
  EXPECT_FALSE(NodeActive(app, kPanel));
  // Compared with the live value instead of 20, because the press may have landed one unit off.
  EXPECT_EQ(app.Prefs().GetInt(SettingsManager::SFXVolumeKey), manager->currentVolume);
  EXPECT_EQ(app.Prefs().GetInt(SettingsManager::GraphicQualityKey), 100);
  EXPECT_EQ(app.Prefs().GetInt(SettingsManager::CallVolumeKey), manager->currentCallVolume);
}

TEST_F(SettingsTest, SwitchesAreStoredAtOnceAndHapticsFollowThem) {
  // A stored 0 is the opposite of the default, so a switch that ignored the store would show up as
  // on.
  Build({{SettingsManager::HapticKey, 0}});
  engine::Haptics& haptics = app.GetPlatform().Haptics();
  EXPECT_FALSE(haptics.IsEnabled()) << "a stored haptic 0 applies before the panel opens";
  EXPECT_FALSE(Vibration().IsOn());

  settings->OpenSettings();
  ASSERT_TRUE(Press(app, kVibration));
  EXPECT_TRUE(Vibration().IsOn());
  EXPECT_EQ(app.Prefs().GetInt(SettingsManager::HapticKey), 1) << "stored without closing";
  EXPECT_TRUE(haptics.IsEnabled());
  // The state, the store and the haptics change with the tap itself; only the handle and the
  // background take time to follow.
  EXPECT_TRUE(Vibration().IsAnimating());
  // Longer than the switch animation, so the handle and the colour can be compared exactly with
  // their end values.
  StepSeconds(0.3);
  EXPECT_FALSE(Vibration().IsAnimating());
  EXPECT_EQ(engine::ui::RectOf(Vibration().toggleHandle->GetObject())->AnchoredPosition(),
            Vibration().toggleOpenPos);
  EXPECT_EQ(Vibration().toggleBg->color, Vibration().bgOpenColor);
}

TEST_F(SettingsTest, SwitchReadsAndKeysThatAreNotStored) {
  engine::App::Scope scope(app);
  struct Case {
    int stored;
    bool defaultValue, on;
  };
  // Only a stored 1 reads as on, so 2 counts as off. Each default is the opposite of the expected
  // result and therefore cannot pass for the stored value.
  for (const Case& c : {Case{1, false, true}, Case{0, true, false}, Case{2, true, false}}) {
    app.Prefs().SetInt("sw", c.stored);
    EXPECT_EQ(UI_Settings::LoadBool("sw", c.defaultValue), c.on) << c.stored;
  }
  EXPECT_TRUE(UI_Settings::LoadBool("absent", true));
  // An empty key means "not stored": loading returns the default and saving writes nothing.
  EXPECT_TRUE(UI_Settings::LoadBool("", true));
  UI_Settings::SaveBool("", false);
  EXPECT_FALSE(app.Prefs().HasKey(""));

  // A switch without a key works on screen and always starts at its default.
  Build();
  // The switch is already on from its default, so the single tap below has to turn it off even
  // though there is no key to store it under.
  Vibration().prefKey.clear();
  Vibration().interactable = true;
  settings->OpenSettings();
  ASSERT_TRUE(Press(app, kVibration));
  EXPECT_FALSE(Vibration().IsOn());
  Vibration().interactable = false;
  // The press still reaches the node and succeeds; it is the switch that ignores it and stays off.
  ASSERT_TRUE(Press(app, kVibration));
  EXPECT_FALSE(Vibration().IsOn()) << "taps are ignored while not interactable";
}

TEST_F(SettingsTest, PrivacyAndTermsOpenTheirPages) {
  Build();
  settings->OpenSettings();
  ASSERT_TRUE(Press(app, "Canvas/SettingsPanel/Card/PrivacyButton"));
  ASSERT_TRUE(Press(app, "Canvas/SettingsPanel/Card/TermsButton"));
  const auto& opened = app.GetPlatform().OsBridge().OpenedUrls();
  // The list keeps the order of the presses, so entry 0 belongs to the privacy button.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], kPrivacyUrl);
  EXPECT_EQ(opened[1], kTermsUrl);
  EXPECT_TRUE(app.GetLog().Contains("Opening settings"));
}

TEST_F(SettingsTest, TheMenuBarsGearOpensThePanel) {
  engine::ui::RectTransform& holder = Placeholder::FullNode(canvas->GetObject(), "UIMenuHolder");
  CreateMainMenu(holder.GetObject());
  menutest::MenuPaths paths{"Canvas/UIMenuHolder/MainMenu"};
  Build();
  // Comes after Build because the button needs the finished settings object, and after
  // CreateMainMenu because it is placed in that menu's row.
  CreateMenuSettingsButton(holder.GetObject(), *settings);
  Step();
  const std::string button = paths.Row() + "/MenuSettingsButton";
  ASSERT_TRUE(NodeActive(app, button)) << "beside the matchmaking button";
  ASSERT_TRUE(Press(app, button));
  EXPECT_TRUE(NodeActive(app, kPanel));
}

TEST_F(SettingsTest, TheInGameGearMenuFoldsOnATouchOutsideIt) {
  Build();
  EXPECT_FALSE(NodeActive(app, kGear)) << "only in a game";
  // GameManager::I() finds the manager of the current app, so the scope has to be open before the
  // phase changes.
  engine::App::Scope scope(app);
  GameManager::I()->ChangeGameState(GamePhase::Game);
  Step();
  ASSERT_TRUE(NodeActive(app, kGear));
  auto& gear =
      *engine::ui::FindNode(app, "Canvas/InGameSettings")->GetComponent<Ui_InGameSettingsButton>();

  ASSERT_TRUE(Press(app, kGear));
  EXPECT_TRUE(gear.isOpen);
  EXPECT_TRUE(gear.anim->GetBool("isOpen"));
  // The dropdown appears through an animation, so its node is checked only after that has had time
  // to run.
  StepSeconds(0.3);
  ASSERT_TRUE(NodeActive(app, kDropdown));
  // A touch inside the open menu keeps it; the entry opens the panel.
  ASSERT_TRUE(Press(app, std::string(kDropdown) + "/SettingsButton"));
  EXPECT_TRUE(gear.isOpen);
  EXPECT_TRUE(NodeActive(app, kPanel));
  ASSERT_TRUE(Press(app, kClose));
  EXPECT_FALSE(NodeActive(app, kPanel));
  // The panel's close button is not part of the gear menu, yet pressing it must not fold the menu.
  // Without this check the outside touch below could find it already folded.
  ASSERT_TRUE(gear.isOpen);

  // A touch anywhere else folds it, also with the mouse.
  engine::ui::PressAt(app, {200, 900});
  EXPECT_FALSE(gear.isOpen);
  EXPECT_FALSE(gear.anim->GetBool("isOpen"));
  StepSeconds(0.3);
  EXPECT_FALSE(NodeActive(app, kDropdown));
  ASSERT_TRUE(Press(app, kGear));
  // Pointer id -1 is the mouse, which has to fold the menu just as a finger does.
  engine::ui::PressAt(app, {200, 900}, {.pointerId = -1});
  EXPECT_FALSE(gear.isOpen);

  // The gear itself is inside: a second tap on it closes it as a toggle.
  ASSERT_TRUE(Press(app, kGear));
  // If the gear counted as outside, the touch would fold the menu and the button's own toggle
  // would then open it again.
  ASSERT_TRUE(Press(app, kGear));
  EXPECT_FALSE(gear.isOpen);

  GameManager::I()->ChangeGameState(GamePhase::Menu);
  Step();
  EXPECT_FALSE(NodeActive(app, kGear));
}

TEST_F(SettingsTest, AGearMenuLeftOpenStartsTheNextGameFolded) {
  Build();
  engine::App::Scope scope(app);
  auto& gear =
      *engine::ui::FindNode(app, "Canvas/InGameSettings")->GetComponent<Ui_InGameSettingsButton>();
  // Left open at the end of a game, through the end screen and the lobby or the menu.
  for (GamePhase between : {GamePhase::Lobby, GamePhase::Menu}) {
    SCOPED_TRACE(GamePhaseName(between));
    GameManager::I()->ChangeGameState(GamePhase::Game);
    Step();
    // Pressing the gear toggles it, so a menu that was wrongly left open by the first pass would
    // be closed by an unconditional press.
    if (!gear.isOpen) {
      ASSERT_TRUE(Press(app, kGear));
    }
    StepSeconds(0.3);
    ASSERT_TRUE(NodeActive(app, kDropdown));
    // Both phase changes happen without a frame between them, so the menu cannot rely on seeing a
    // step in the end phase.
    GameManager::I()->ChangeGameState(GamePhase::End);
    GameManager::I()->ChangeGameState(between);
    Step();
    GameManager::I()->ChangeGameState(GamePhase::Game);
    StepSeconds(0.3);
    EXPECT_FALSE(gear.isOpen);
    // The animator keeps its own copy of the flag. If only isOpen were reset, the dropdown would
    // come back on screen while the gear believed it was folded.
    EXPECT_FALSE(gear.anim->GetBool("isOpen"));
    EXPECT_FALSE(NodeActive(app, kDropdown));
  }
}

}  // namespace
}  // namespace game

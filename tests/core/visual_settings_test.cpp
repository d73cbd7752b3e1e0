/*
 * Checks how the game's phase and the visual settings decide screen orientation, shadows and fog,
 * and how a character rig swaps between its looks. The first fixture builds a game manager and the
 * settings in one app; tests change the phase or the screen, step frames, and read the render
 * settings and the list of orientation events. Two tests build the main scene in a second app
 * under its own scope, because the settings instance is looked up through the current app. The
 * second fixture builds one rig and compares its renderers with the table of looks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/app/app_scenes.h"
#include "core/app/character_looks.h"
#include "core/app/character_model_config.h"
#include "core/app/game_manager.h"
#include "core/app/game_render_settings_data.h"
#include "core/app/global_visual_settings.h"
#include "core/app/render_pipeline_utility.h"
#include "core/room/game_controller.h"
#include "core/room/game_loader.h"
#include "core/room/player_nick_name_display.h"
#include "engine/app.h"
#include "engine/render/light.h"
#include "engine/scene_object.h"
#include "engine/text_label.h"

namespace {

using engine::ScreenOrientation;
using game::GamePhase;
using game::GlobalVisualSettings;
using game::Others::RenderPipelineUtility;

struct VisualsFixture : ::testing::Test {
  engine::App app;
  // Calls such as the pipeline properties and the preset take no app argument, so they depend on
  // this scope having made the fixture's app the current one.
  engine::App::Scope scope{app};
  game::GameManager* gm = nullptr;
  GlobalVisualSettings* visuals = nullptr;
  std::vector<ScreenOrientation> raised;

  VisualsFixture() {
    gm = &app.CreateObject("GameManager").AddComponent<game::GameManager>();
    visuals = &app.CreateObject("GlobalVisualSettings").AddComponent<GlobalVisualSettings>();
    // Listening starts before the first frame, so an event raised while starting up would land in
    // the list too. Tests that expect an empty list rely on start-up raising none.
    visuals->OnOrientationChanged.Add([this](ScreenOrientation o) { raised.push_back(o); });
    app.Step(1.0 / 60);
  }
  engine::Screen& Screen() { return app.GetScreen(); }
  engine::RenderSettings& Render() { return engine::GetRenderSettings(app); }
  // A running game whose controller wants `orientation`.
  game::GameController& RunGame(ScreenOrientation orientation) {
    auto& loader = app.CreateObject("RoomManager").AddComponent<game::GameLoader>();
    app.SetSingleton<game::GameLoader>(&loader);
    auto& controller = app.CreateObject("GC_Test").AddComponent<game::GameController>();
    controller.gameOrientation = orientation;
    loader.currentGameController = &controller;
    // The phase changes last, because in a running game the settings ask the loader's current
    // controller for the orientation, and it has to be there by then.
    gm->ChangeGameState(GamePhase::Game);
    return controller;
  }
};

TEST_F(VisualsFixture, MainSceneCarriesTheVisualSettings) {
  engine::App other;
  engine::App::Scope inOther(other);
  game::BuildMainScene(other);
  ASSERT_NE(GlobalVisualSettings::I(), nullptr);
  EXPECT_EQ(GlobalVisualSettings::I()->defaultShadowDistance, 10);
}

// Nothing in this test registers a colour source for name labels; building the main scene has to
// do that by itself.
TEST_F(VisualsFixture, TheMainSceneColoursTheLocalPlayersOwnName) {
  engine::App other;
  engine::App::Scope inOther(other);
  game::BuildMainScene(other);
  ASSERT_NE(GlobalVisualSettings::I(), nullptr);
  const glm::vec4 own = GlobalVisualSettings::I()->playerTextColor;
  auto label = [&](bool isUser) {
    engine::SceneObject& object = other.CreateObject("NameLabel");
    auto& text = object.AddComponent<engine::TextLabel>();
    auto& display = object.AddComponent<game::PlayerNickNameDisplay>();
    display.nickText = &text;
    // Noting the colour before configuring guards the checks below: if a plain label already had
    // the own colour, they would prove nothing.
    const glm::vec4 before = text.color;
    display.ConfigNickNameDisplay("me", nullptr, false, nullptr, {}, {1, 1, 1}, isUser);
    EXPECT_NE(before, own) << "the own colour cannot be told from a plain label";
    return text.color;
  };
  EXPECT_EQ(label(true), own);
  EXPECT_NE(label(false), own);
  // Gone with its scene object, the settings colour no label any more.
  other.Destroy(GlobalVisualSettings::I()->GetObject());
  other.Step(1.0 / 60);
  EXPECT_NE(label(true), own);
}

TEST_F(VisualsFixture, LandscapeGameBackToLobbyRequestsPortraitOnce) {
  RunGame(ScreenOrientation::LandscapeLeft);
  // This is the orientation the current phase calls for, and it is known before the screen itself
  // has turned.
  EXPECT_EQ(visuals->GetCurrentOrientation(), ScreenOrientation::LandscapeLeft);
  // The game turns the screen; the settings notice on the next frame.
  Screen().orientation = ScreenOrientation::LandscapeLeft;
  app.Step(1.0 / 60);
  ASSERT_EQ(raised, std::vector{ScreenOrientation::LandscapeLeft});

  // Going to the lobby turns the screen at once. The new orientation is also remembered, so
  // neither the per-frame comparison nor the later change to the menu, which wants portrait as
  // well, raises a second event.
  gm->ChangeGameState(GamePhase::Lobby);
  EXPECT_EQ(Screen().orientation, ScreenOrientation::Portrait);
  EXPECT_EQ(visuals->GetCurrentOrientation(), ScreenOrientation::Portrait);
  app.StepFor(0.2);
  gm->ChangeGameState(GamePhase::Menu);
  app.StepFor(0.2);
  EXPECT_EQ(raised, (std::vector{ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait}));
}

// The end phase still belongs to the game, so its controller decides the orientation. Once the
// controller is gone the answer falls back to portrait and the log says why.
TEST_F(VisualsFixture, EndPhaseAsksTheGameAndNoControllerMeansPortrait) {
  RunGame(ScreenOrientation::LandscapeRight);
  gm->ChangeGameState(GamePhase::End);
  EXPECT_EQ(visuals->GetCurrentOrientation(), ScreenOrientation::LandscapeRight);
  game::GameLoader::Instance()->currentGameController = nullptr;
  EXPECT_EQ(visuals->GetCurrentOrientation(), ScreenOrientation::Portrait);
  EXPECT_TRUE(app.GetLog().Contains("no running game controller"));
}

// A screen turned from outside is noticed by a per-frame comparison with the remembered
// orientation, so the event comes one step later and is not repeated while the screen stays put.
TEST_F(VisualsFixture, RotatingInTheMenuRaisesOnTheNextFrame) {
  Screen().orientation = ScreenOrientation::LandscapeRight;
  EXPECT_TRUE(raised.empty());
  app.Step(1.0 / 60);
  EXPECT_EQ(raised, std::vector{ScreenOrientation::LandscapeRight});
  app.StepFor(0.1);
  EXPECT_EQ(raised.size(), 1u);
}

TEST_F(VisualsFixture, DesiredOrientationRaisesOnlyOnChange) {
  // The screen starts in portrait, so this request changes nothing and must stay silent.
  visuals->SetDesiredOrientation(ScreenOrientation::Portrait);
  EXPECT_TRUE(raised.empty());
  visuals->SetDesiredOrientation(ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Screen().orientation, ScreenOrientation::LandscapeLeft);
  app.StepFor(0.1);  // already remembered: the frame check stays quiet
  EXPECT_EQ(raised, std::vector{ScreenOrientation::LandscapeLeft});

  // Without the event the request still turns the screen.
  visuals->ApplyOrientation(ScreenOrientation::LandscapeRight, false);
  EXPECT_EQ(Screen().orientation, ScreenOrientation::LandscapeRight);
  EXPECT_EQ(raised.size(), 1u);
}

// The phases run in sequence on one manager, so a case starts from the phase the previous one
// left. Before each change the test plants values that differ from the menu look: distance 77,
// green fog and 1024 shadows. Whatever survives was therefore left alone, and whatever changed was
// reset.
TEST_F(VisualsFixture, MenuAndLobbyRestoreTheMenuLookGamesKeepTheirs) {
  struct Case {
    GamePhase to;
    bool resets;
  };
  const Case cases[] = {{GamePhase::Game, false},
                        {GamePhase::End, false},
                        {GamePhase::Lobby, true},
                        {GamePhase::Game, false},
                        {GamePhase::Menu, true}};
  // An unusual distance shows that the reset reads this field at the time of the change and does
  // not use a fixed number.
  visuals->defaultShadowDistance = 12.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(game::GamePhaseName(c.to));
    Render().shadowDistance = 77;
    Render().fog = true;
    Render().fogColor = {0, 1, 0, 1};
    RenderPipelineUtility::MainLightShadowResolution(1024);
    gm->ChangeGameState(c.to);
    EXPECT_EQ(Render().shadowDistance, c.resets ? 12.5f : 77);
    EXPECT_EQ(Render().fog, !c.resets);
    EXPECT_EQ(Render().fogColor, c.resets ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1));
    // The menu look has a shadow resolution of 2048, with fog off and the fog colour set to red.
    EXPECT_EQ(RenderPipelineUtility::MainLightShadowResolution(), c.resets ? 2048 : 1024);
  }
  visuals->ChangeShadowDistance(33);
  EXPECT_EQ(Render().shadowDistance, 33);
}

TEST_F(VisualsFixture, GamePresetWritesShadowsAndLinearFog) {
  game::GameDataContainers::GameRenderSettingsData preset;
  preset.shadowDistance = 35;
  // The values are, in order: fog on, its colour, the distance where it starts and the distance
  // where it ends.
  preset.fogSettings = {true, {0.2f, 0.4f, 0.6f, 1}, 5, 60};
  preset.ApplySettings();
  EXPECT_EQ(Render().shadowDistance, 35);
  EXPECT_TRUE(Render().fog);
  EXPECT_EQ(Render().fogColor, glm::vec4(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(Render().fogStartDistance, 5);
  EXPECT_EQ(Render().fogEndDistance, 60);
}

// A property called with an argument writes, and without one reads. Some results are checked in
// the render settings and others through the reading form, so both directions are covered.
TEST_F(VisualsFixture, PipelinePropertiesReadAndWriteTheSettings) {
  RenderPipelineUtility::MainLightCastShadows(false);
  RenderPipelineUtility::AdditionalLightCastShadows(true);
  RenderPipelineUtility::AdditionalLightShadowResolution(1024);
  RenderPipelineUtility::Cascade2Split(0.4f);
  RenderPipelineUtility::Cascade4Split({0.1f, 0.3f, 0.6f});
  RenderPipelineUtility::SoftShadowsEnabled(false);
  EXPECT_FALSE(Render().mainLightCastShadows);
  EXPECT_TRUE(RenderPipelineUtility::AdditionalLightCastShadows());
  EXPECT_EQ(Render().additionalLightShadowResolution, 1024);
  EXPECT_EQ(RenderPipelineUtility::Cascade2Split(), 0.4f);
  EXPECT_EQ(Render().cascade4Split, glm::vec3(0.1f, 0.3f, 0.6f));
  EXPECT_FALSE(RenderPipelineUtility::SoftShadowsEnabled());

  // Unusable sizes are refused, not rounded or limited, and the previous 2048 stays. Zero and the
  // negative are no sizes at all, 1000 is not a power of two, and 16384 is one but too large.
  for (int bad : {0, -2048, 1000, 16384}) {
    SCOPED_TRACE(bad);
    RenderPipelineUtility::MainLightShadowResolution(bad);
    EXPECT_EQ(RenderPipelineUtility::MainLightShadowResolution(), 2048);
  }
  EXPECT_TRUE(app.GetLog().Contains("refused main-light shadow resolution 1000"));
}

struct RigFixture : ::testing::Test {
  engine::App app;
  engine::App::Scope scope{app};
  game::CharacterModelConfig* rig = nullptr;
  // The rig is made in the constructor body because its creation needs the app and the scope to
  // exist already.
  RigFixture() { rig = &game::CreateCharacterRig(app.CreateObject("Player")); }

  // Whether every rig part shows entry `index`.
  bool Shows(size_t index) const {
    // The index is not checked, so callers must pass one below the number of looks.
    const game::CharModelData& look = rig->models[index];
    // A part holds pointers to members: one picks the renderer in the rig, the others pick the
    // mesh and materials in the look. One loop can thus cover all parts without naming them.
    for (const game::CharacterPart& part : game::CharacterModelConfig::Parts()) {
      engine::MeshRenderer* r = rig->*part.renderer;
      // Meshes are compared by identity, not by content. Looks may share a mesh for some part, so
      // one matching part says little and all of them have to agree.
      if (r->sharedMesh != look.*part.mesh || r->sharedMaterials != look.*part.materials)
        return false;
    }
    return true;
  }
};

// The order of the child objects must match the order of the parts table, since the loop pairs
// them by index. The skeleton root comes after them, which accounts for the extra child. A new rig
// already shows entry 0.
TEST_F(RigFixture, RigHasFifteenNamedRenderersAndNineLooks) {
  const std::vector<std::string> names = {"Body",  "Costumes", "Ears",    "Face_Accessories",
                                          "Faces", "Glasses",  "Gloves",  "Hairstyle",
                                          "Hat",   "Outfit",   "Outwear", "Pants",
                                          "Shoes", "Shorts",   "Socks"};
  engine::SceneObject& character = rig->GetObject();
  EXPECT_EQ(character.Name(), "Character");
  // The parts, then the skeleton they follow.
  ASSERT_EQ(character.Children().size(), names.size() + 1);
  EXPECT_EQ(character.Children().back()->Name(), "Hips");
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(character.Children()[i]->Name(), names[i]);
    EXPECT_EQ(character.Children()[i]->GetComponent<engine::MeshRenderer>(),
              rig->*game::CharacterModelConfig::Parts()[i].renderer);
  }
  ASSERT_EQ(rig->models.size(), 9u);
  EXPECT_TRUE(Shows(0));
}

// Entry 0 belongs to the bot and avatars follow it, so avatar n uses entry n + 1: 3 gives 4 and 7
// gives 8. An avatar of -1 lands on the bot by the same sum, and the AI flag selects the bot
// whatever the avatar.
TEST_F(RigFixture, ConfigCharPicksTheBotOrTheAvatarEntry) {
  struct Case {
    int avatar;
    bool isAi;
    size_t entry;
  };
  for (Case c : {Case{3, false, 4}, Case{3, true, 0}, Case{0, false, 1}, Case{7, false, 8},
                 Case{-1, false, 0}}) {
    SCOPED_TRACE(std::to_string(c.avatar) + (c.isAi ? " ai" : ""));
    // Starting from a different look means a call that changed nothing would fail. Avatar 0 starts
    // from avatar 1, the others from avatar 0.
    rig->ConfigChar(c.avatar == 0 ? 1 : 0, false);  // start from another look
    rig->ConfigChar(c.avatar, c.isAi);
    EXPECT_TRUE(Shows(c.entry));
  }
}

// With nine entries, avatar 8 would need entry 9, one past the end, and -2 would need entry -1.
// Adding one to the largest int would overflow, so the range has to be checked without relying on
// that sum. A rejected call leaves avatar 2's entry 3 in place and logs one message.
TEST_F(RigFixture, OutOfRangeAvatarKeepsTheLookAndLogs) {
  rig->ConfigChar(2, false);
  for (int bad : {8, -2, 2147483647}) {
    rig->ConfigChar(bad, false);
    EXPECT_TRUE(Shows(3));
  }
  EXPECT_EQ(app.GetLog().Count("CharacterModelConfig: no model"), 3u);
}

TEST_F(RigFixture, LooksAreDistinctAndLackingPartsAreEmpty) {
  const auto& looks = rig->models;
  // Colours are stored as float vectors because a set needs an ordering, which std::vector
  // supplies by comparing element by element.
  std::set<std::vector<float>> skins;
  // Raw pointers count distinct mesh objects, so looks that share a hairstyle or hat add one entry
  // between them.
  std::set<const engine::Mesh*> hairs, hats;
  for (size_t i = 0; i < looks.size(); ++i) {
    for (const game::CharacterPart& part : game::CharacterModelConfig::Parts()) {
      const auto& mesh = looks[i].*part.mesh;
      // A look that lacks a part still has a mesh object for it, just one without triangles, so
      // code that switches looks needs no null case.
      ASSERT_NE(mesh, nullptr) << i << " " << part.objectName;
      // A part is drawn exactly when it has triangles and a material.
      EXPECT_EQ(mesh->indices.empty(), (looks[i].*part.materials).empty())
          << i << " " << part.objectName;
    }
    // The bot is left out of the counts below, so eight skin colours means that no two of the
    // eight avatars share one.
    if (i == 0) continue;
    const glm::vec4 skin = looks[i].bodyMat.at(0)->color;
    skins.insert({skin.r, skin.g, skin.b});
    if (!looks[i].hairStyle->indices.empty()) hairs.insert(looks[i].hairStyle.get());
    if (!looks[i].hat->indices.empty()) hats.insert(looks[i].hat.get());
  }
  EXPECT_EQ(skins.size(), 8u);
  EXPECT_GE(hairs.size(), 4u);
  EXPECT_GE(hats.size(), 3u);
  // The bot is its own body, with a visor and no hair.
  EXPECT_NE(looks[0].body, looks[1].body);
  EXPECT_TRUE(looks[0].hairStyle->indices.empty());
  EXPECT_FALSE(looks[0].faces->indices.empty());
}

}  // namespace

/*
 * Runs a whole engine::App through its boot and main scenes and checks which singletons are alive
 * at each point, then exercises the event hub by itself. The scene tests share a fixture that
 * registers the scenes first; a test then loads one by index and moves simulated time on with Step
 * or StepFor. Scene objects come and go with their scene, so a null I() is how a test sees that
 * one has gone. The hub test needs no scene and builds its own bare App.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/app_scenes.h"
#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/app/global_game_manager.h"
#include "core/app/resources_manager.h"
#include "core/app/save_load.h"
#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/preferences.h"

namespace {

using game::GlobalGameManager;

// The scope takes the app as its argument, so app has to stay declared above it. The constructor
// only registers the scenes; each test picks the one to load.
struct StartUpFixture : ::testing::Test {
  engine::App app;
  engine::App::Scope scope{app};
  StartUpFixture() { game::RegisterAppScenes(app); }
};

TEST_F(StartUpFixture, BootSceneLoadsTheMainSceneAfterTwoSeconds) {
  app.LoadScene(game::kBootSceneIndex);
  EXPECT_EQ(app.ActiveSceneIndex(), 0);
  ASSERT_NE(GlobalGameManager::I(), nullptr);
  EXPECT_EQ(app.GetScreen().sleepTimeout, engine::Screen::kNeverSleep);
  EXPECT_EQ(app.GetScreen().targetFrameRate, 60);

  // The delay is two seconds. Stopping at 1.9 and then adding 0.2 brackets it, so the checks do
  // not depend on the exact frame in which the load happens.
  app.StepFor(1.9);
  EXPECT_EQ(app.ActiveSceneIndex(), 0);
  EXPECT_TRUE(app.GetPlatform().Adverts().IsInitialized());
  EXPECT_EQ(game::GameManager::I(), nullptr);

  app.StepFor(0.2);
  EXPECT_EQ(app.ActiveSceneIndex(), game::kMainSceneIndex);
  EXPECT_EQ(GlobalGameManager::I(), nullptr);  // went with the boot scene
  ASSERT_NE(game::GameManager::I(), nullptr);
  EXPECT_EQ(game::GameManager::I()->currentGamePhase, game::GamePhase::Menu);
  EXPECT_NE(game::EventManager::I(), nullptr);
  EXPECT_NE(game::SaveLoad::I(), nullptr);
  ASSERT_NE(game::Audio::AudioService::I(), nullptr);
  EXPECT_NE(game::ResourcesManager::I(), nullptr);
  EXPECT_EQ(game::ResourcesManager::I()->GameCount(), 13);
  // The progress record exists from the start and the sounds have clips.
  EXPECT_TRUE(app.Prefs().HasKey("PlayerSave"));
  for (auto& clip : game::Audio::AudioService::I()->clips) EXPECT_NE(clip, nullptr);
  app.StepFor(3);
  EXPECT_EQ(app.ActiveSceneIndex(), game::kMainSceneIndex);  // loaded once only
}

// The audio service outlives a scene load while the game manager is made anew, so one is expected
// to be the same object and the other a different one.
TEST_F(StartUpFixture, ReloadingTheMainSceneKeepsOneAudioService) {
  app.LoadScene(game::kMainSceneIndex);
  auto* audio = game::Audio::AudioService::I();
  ASSERT_NE(audio, nullptr);
  // The id is kept instead of the pointer because the first manager is gone after the reload and a
  // new one could be placed at the same address.
  int gmId = game::GameManager::I()->GetInstanceID();
  app.LoadScene(game::kMainSceneIndex);
  // A step lets the destruction of a duplicate service take effect before the root objects are
  // counted.
  app.Step(0.016);
  EXPECT_EQ(game::Audio::AudioService::I(), audio);
  ASSERT_NE(game::GameManager::I(), nullptr);
  EXPECT_NE(game::GameManager::I()->GetInstanceID(), gmId);
  int services = 0;
  for (auto& root : app.Roots())
    if (root->Name() == "AudioService") ++services;
  EXPECT_EQ(services, 1);
}

TEST_F(StartUpFixture, SecondGlobalGameManagerIsInert) {
  app.LoadScene(game::kBootSceneIndex);
  auto* first = GlobalGameManager::I();
  // Both settings are moved away from what the first manager wrote, 60 and kNeverSleep, so a
  // second write would show.
  app.GetScreen().targetFrameRate = 30;
  app.GetScreen().sleepTimeout = 5;
  auto& second = app.CreateObject("Second").AddComponent<GlobalGameManager>();
  EXPECT_EQ(GlobalGameManager::I(), first);
  EXPECT_NE(&second, first);
  EXPECT_EQ(app.GetScreen().targetFrameRate, 30);
  EXPECT_EQ(app.GetScreen().sleepTimeout, 5);
  // One short step is enough for both to start and stays far below the two-second delay, so the
  // boot scene is still the active one when "Second" is looked up.
  app.Step(0.016);
  // Both started: each initialises the advert SDK.
  EXPECT_EQ(app.GetPlatform().Adverts().CallCount("Initialize"), 2u);
  EXPECT_NE(app.Find("Second"), nullptr);  // not destroyed
}

// The scene index would read the same after a reload of the main scene. The surviving "Late"
// object is what proves that no load took place in the three seconds.
TEST_F(StartUpFixture, OutsideTheBootSceneNothingIsLoaded) {
  app.LoadScene(game::kMainSceneIndex);
  app.CreateObject("Late").AddComponent<GlobalGameManager>();
  app.StepFor(3);
  EXPECT_EQ(app.ActiveSceneIndex(), game::kMainSceneIndex);
  EXPECT_NE(app.Find("Late"), nullptr);
  EXPECT_TRUE(app.GetPlatform().Adverts().IsInitialized());
}

// The builder must be added before the scene is loaded. Comparing the whole list shows both that
// the core objects existed when it ran and that it ran just once.
TEST_F(StartUpFixture, LaterPartsAddToTheMainScene) {
  std::vector<std::string> seen;
  game::AddMainSceneBuilder(app, [&](engine::App& a) {
    seen.push_back(game::GameManager::I() ? "after core" : "before core");
    a.CreateObject("MatchMaker");
  });
  app.LoadScene(game::kMainSceneIndex);
  EXPECT_EQ(seen, (std::vector<std::string>{"after core"}));
  EXPECT_NE(app.Find("MatchMaker"), nullptr);
}

TEST(EventManagerTest, RaisesReachSubscribersAndNoSubscriberIsANoOp) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& hub = app.CreateObject("EventManager").AddComponent<game::EventManager>();
  EXPECT_EQ(game::EventManager::I(), &hub);
  // Every raise with nobody listening does nothing.
  hub.InvokePlayerJoined();
  hub.InvokePlayerFailedToJoin(game::ConnectFailedReason::ServerFull);
  hub.InvokePlayerLeft();
  hub.InvokePlayerUpdated();
  hub.InvokePlayerReadyStateChanged();
  hub.InvokePlayerControllerSpawned(nullptr);
  hub.InvokePlayerControllerDespawned(nullptr);
  hub.InvokeGameStart();
  hub.InvokeLevelSelectionEvent(game::LevelSelectionEvent::Opened);
  hub.InvokeRoomPrivateStatusChanged(true);
  hub.InvokeGameCardFocused(nullptr);
  hub.InvokeGameSelected(3);
  hub.InvokeOnBoardingComplete();
  hub.InvokeOnLocalPlayerPressedTapToContinueOnEnd();

  std::vector<std::string> seen;
  // The handlers write enum values as numbers, so the expected list also pins them: Timeout is 0
  // and ClosedWithoutSelection is 3.
  hub.OnPlayerFailedToJoin.Add([&](game::ConnectFailedReason r) {
    seen.push_back("failed " + std::to_string(static_cast<int>(r)));
  });
  hub.OnLevelSelectionEvent.Add([&](game::LevelSelectionEvent e) {
    seen.push_back("selection " + std::to_string(static_cast<int>(e)));
  });
  hub.onRoomPrivateStatusChanged.Add([&](bool p) { seen.push_back(p ? "private" : "public"); });
  hub.OnGameSelected.Add([&](int i) { seen.push_back("game " + std::to_string(i)); });
  // Add returns a handle that Remove takes. Only this one is kept, so the second InvokeGameStart
  // adds "start 2" alone.
  auto first = hub.OnGameStart.Add([&] { seen.push_back("start 1"); });
  hub.OnGameStart.Add([&] { seen.push_back("start 2"); });

  hub.InvokePlayerFailedToJoin(game::ConnectFailedReason::Timeout);
  hub.InvokeLevelSelectionEvent(game::LevelSelectionEvent::ClosedWithoutSelection);
  hub.InvokeRoomPrivateStatusChanged(false);
  hub.InvokeGameSelected(12);
  hub.InvokeGameStart();
  hub.OnGameStart.Remove(first);
  hub.InvokeGameStart();
  EXPECT_EQ(seen, (std::vector<std::string>{"failed 0", "selection 3", "public", "game 12",
                                            "start 1", "start 2", "start 2"}));
  auto& later = app.CreateObject("Other").AddComponent<game::EventManager>();
  EXPECT_EQ(game::EventManager::I(), &later);  // the last one created wins
}

}  // namespace

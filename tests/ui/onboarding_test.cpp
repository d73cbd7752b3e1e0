// Onboarding through the toolkit's event path: when it opens, the welcome card's slide and
// snap, the counter, the nickname step's decisions, the avatar choice, the permission step
// whatever the answer, and the whole walk from the welcome card to the menu.

#include <string>

#include <gtest/gtest.h>

#include "call/app_permission_manager.h"
#include "core/app/game_manager.h"
#include "core/app/user_data.h"
#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/inspect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "services/rate_us_handler.h"
#include "ui/lobby/avatar_select_ui.h"
#include "ui/menu/on_boarding_character_selection.h"
#include "ui/menu/on_boarding_factory.h"
#include "ui/menu/on_boarding_manager.h"
#include "ui/menu/on_boarding_name_selection.h"
#include "ui/menu/on_boarding_social.h"
#include "ui/menu/on_boarding_welcome.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using engine::ui::Press;

// Builds the onboarding flow in an engine app of its own, walks it with touches, typed text and
// simulated time, and reads back the visible step, the stored preferences and the event counts.
// OnBoardingScene is a plain struct, so a test can create several launches side by side;
// OnBoardingTest joins it to the test framework for the usual single one. Build has to run before
// any step is touched, because it creates the menu holder and the manager, and whatever should
// affect the launch is set before it. ToNameStep covers the first two steps for the tests that
// start later.
constexpr const char* kFlow = "Canvas/OnBoarding";
constexpr const char* kWelcome = "Canvas/OnBoarding/Welcome";
constexpr const char* kSocial = "Canvas/OnBoarding/Social";
constexpr const char* kName = "Canvas/OnBoarding/NameSelection";
constexpr const char* kCharacter = "Canvas/OnBoarding/CharacterSelection";
constexpr const char* kPermission = "Canvas/OnBoarding/Permission";
constexpr const char* kRating = "Canvas/OnBoarding/Rating";

// Avatar i of the character step wears its border; the choices are the lobby's, in onboarding
// mode.
bool Chosen(const OnBoarding_CharacterSelection& step, size_t i) {
  // The index is not checked, so i must be below the number of avatars.
  const AvatarSelectUI& choice = *step.avatarImages[i];
  return choice.isOnboarding && !choice.inspectorUI && choice.selectedBorder->ActiveSelf();
}

// The flow over a menu holder on a 1080 x 1920 screen, with the managers it calls.
struct OnBoardingScene {
  // The managers are created here and the flow later, in Build, which leaves a test room to set
  // preferences or permissions in between.
  OnBoardingScene() {
    engine::App::Scope scope(app);
    app.GetScreen().width = 1080;
    app.GetScreen().height = 1920;
    canvas = &engine::ui::CreateCanvas(app, "Canvas");
    app.CreateObject("GameManager").AddComponent<GameManager>();
    events = &app.CreateObject("EventManager").AddComponent<EventManager>();
    app.CreateObject("RateUsHandler").AddComponent<Others::RateUsHandler>();
    app.CreateObject("AppPermissionManager").AddComponent<AppPermissionManager>();
    // A counter instead of a flag, so that a second completion would be noticed.
    events->OnOnBoardingComplete.Add([this] { ++completions; });
  }
  void Build(const std::string& storedNickname = "") {
    engine::App::Scope scope(app);
    // Must be stored before CreateOnBoarding, since the flow looks at the preferences when it
    // starts. An empty argument leaves the key unset, as on a first launch.
    if (!storedNickname.empty()) app.Prefs().SetString(UserData::kNicknameKey, storedNickname);
    menu = &Placeholder::FullNode(canvas->GetObject(), "UIMenuHolder").GetObject();
    manager = &CreateOnBoarding(canvas->GetObject(), *menu);
    Step();
  }
  OnBoarding_Welcome& Welcome() { return *manager->welcomeScreen; }
  // A finger from the middle of the screen, moved up by `distance` canvas units over `frames`.
  void Slide(float distance, int frames) {
    // With the distance fixed, fewer frames make a faster finger: one frame is 1/60 second.
    engine::ui::DragAt(app, {540, 500}, {0, distance}, frames);
  }
  void ToNameStep() {
    // 950 units is more than the 900 of a fully open card, so the welcome step is done whatever
    // the speed. The wait lets the social step become ready for its button.
    Slide(950, 10);
    StepSeconds(1.1);
    ASSERT_TRUE(Press(app, std::string(kSocial) + "/ContinueButton"));
    StepSeconds(0.6);
    ASSERT_TRUE(NodeActive(app, kName));
  }
  bool CharacterStepOpen() { return manager->charSelectionScreen->isOpen; }
  size_t Haptics(const char* preset) {
    return app.GetPlatform().Haptics().CallCount(std::string("Play ") + preset);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Step(1.0 / 60);
  }
  void StepSeconds(double seconds) { app.StepFor(seconds); }

  engine::App app;
  engine::ui::Canvas* canvas = nullptr;
  EventManager* events = nullptr;
  engine::SceneObject* menu = nullptr;
  OnBoardingManager* manager = nullptr;
  int completions = 0;
};

class OnBoardingTest : public ::testing::Test, public OnBoardingScene {};

TEST_F(OnBoardingTest, OpensOnALaunchWithoutANicknameOverTheMenu) {
  Build();
  EXPECT_TRUE(NodeActive(app, kFlow));
  EXPECT_TRUE(NodeActive(app, kWelcome));
  EXPECT_FALSE(menu->ActiveSelf());
}

TEST_F(OnBoardingTest, OpensUntilItsCompletionIsStored) {
  // A first launch left half-way through has stored a nickname: the flow opens again.
  Build("Zoe");
  EXPECT_TRUE(NodeActive(app, kWelcome));
  EXPECT_FALSE(menu->ActiveSelf());

  // A second scene has its own app and preferences and so acts as a separate launch. Both have the
  // nickname Zoe, which leaves the completion flag as the one difference.
  OnBoardingScene again;
  {
    engine::App::Scope scope(again.app);
    again.app.Prefs().SetInt(OnBoardingManager::CompletedKey, 1);
  }
  again.Build("Zoe");
  EXPECT_FALSE(NodeActive(again.app, kFlow));
  EXPECT_TRUE(again.menu->ActiveSelf());
}

// The slow drags take 60 frames, one second: 270 units stay closed and 360 open, so the threshold
// lies between 30 and 40 percent, and both are well below the flick speed. The flick covers 180
// units in 4 frames, about 2700 units a second, and opens although 20 percent alone would not.
// Every case gets a new scene, because a completed card would not be there for the next one.
TEST(OnBoardingWelcome, TheCardOpensPastItsThresholdOrOnAFlickAndElseSlidesBack) {
  struct Case {
    const char* what;
    float distance;
    int frames;
    bool opens;
  };
  // 900 units is a fully open card; the flick speed is 900 units a second.
  const Case cases[] = {
      {"slow drag to 30 %", 270, 60, false}, {"slow drag to 40 %", 360, 60, true},
      {"quick flick of 20 %", 180, 4, true}, {"slow drag to the top", 1000, 120, true},
      {"downwards", -300, 10, false},
  };
  for (const Case& c : cases) {
    OnBoardingScene s;
    s.Build();
    s.Slide(c.distance, c.frames);
    // Long enough for the card to finish its snap in either direction.
    s.StepSeconds(0.5);
    EXPECT_EQ(s.Welcome().completed, c.opens) << c.what;
    EXPECT_EQ(NodeActive(s.app, kSocial), c.opens) << c.what;
    if (!c.opens) {
      EXPECT_FLOAT_EQ(s.Welcome().slideAmount, 0) << c.what << ": snapped back closed";
      EXPECT_FALSE(s.Welcome().isSnapping);
    }
  }
}

// Sends raw pointer events, because DragAt would also lift the finger. The move from 400 to 1400
// is 1000 units, past the full 900, so the card must complete while the pointer is still down.
TEST_F(OnBoardingTest, ADragToTheTopOpensTheCardBeforeItIsReleased) {
  Build();
  engine::Input& input = app.GetInput();
  input.PushPointerDown(0, {540, 400});
  Step();
  input.PushPointerMove(0, {540, 1400});
  Step();
  EXPECT_TRUE(Welcome().completed);
  EXPECT_FALSE(NodeActive(app, kWelcome));
  // The release arrives after the card has gone; it ends the touch, so pointer 0 is not left
  // pressed.
  input.PushPointerUp(0, {540, 1400});
  Step();
}

TEST_F(OnBoardingTest, TheRoomCounterEndsAt150000WithDotsBetweenGroups) {
  struct Case {
    int value;
    const char* text;
  };
  // Groups of three are counted from the right: 999 gets no dot, 1000 gets one and 1234567 gets
  // two.
  for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1.000"},
                        Case{150000, "150.000"}, Case{1234567, "1.234.567"}})
    EXPECT_EQ(OnBoarding_Social::FormatRoomAmount(c.value), c.text);
  Build();
  Slide(950, 10);
  StepSeconds(1);
  // One second in, the counter is still running. Together with the check after another 1.5 seconds
  // this shows that it counts up instead of starting at its end value.
  EXPECT_NE(NodeText(app, std::string(kSocial) + "/TopText/RoomAmount"), "150.000");
  StepSeconds(1.5);
  EXPECT_EQ(NodeText(app, std::string(kSocial) + "/TopText/RoomAmount"), "150.000");
}

TEST_F(OnBoardingTest, TheNicknameStepStoresADefaultAndKeepsItForAnEmptyField) {
  Build();
  ToNameStep();
  const std::string stored = UserData::Nickname();
  // Six letters of "Player" and two digits make eight characters; the number lies between 10 and
  // 98, so it has two digits in every case.
  ASSERT_EQ(stored.size(), 8u) << stored;
  EXPECT_EQ(stored.substr(0, 6), "Player");
  int number = std::stoi(stored.substr(6));
  EXPECT_GE(number, 10);
  EXPECT_LE(number, 98);
  EXPECT_EQ(NodeText(app, std::string(kName) + "/NameField/Placeholder"), stored);

  ASSERT_TRUE(Press(app, std::string(kName) + "/NextButton"));
  // The field was left empty, so the default stored on entering the step, also shown as the
  // placeholder, stays the nickname.
  EXPECT_EQ(UserData::Nickname(), stored);
  EXPECT_TRUE(CharacterStepOpen());
  EXPECT_EQ(Haptics("Success"), 1u);
}

TEST_F(OnBoardingTest, AnInvalidNicknameShowsTheRuleAndStaysAValidOneIsStored) {
  Build();
  ToNameStep();
  const std::string stored = UserData::Nickname();
  auto& step = *manager->nameSelection;

  ASSERT_TRUE(engine::ui::Type(app, std::string(kName) + "/NameField", "A"));
  // The static rule and the button must agree: one character is refused, and "Ai" with two is
  // accepted.
  EXPECT_FALSE(OnBoarding_NameSelection::IsReady("A"));
  ASSERT_TRUE(Press(app, std::string(kName) + "/NextButton"));
  EXPECT_TRUE(NodeActive(app, std::string(kName) + "/Error"));
  EXPECT_EQ(NodeText(app, std::string(kName) + "/Error"),
            "Nickname must be at least 2 characters.");
  EXPECT_EQ(Haptics("Warning"), 1u);
  // A refused name changes nothing: the default stays stored and the step stays open.
  EXPECT_EQ(UserData::Nickname(), stored);
  EXPECT_TRUE(step.isOpen);
  EXPECT_FALSE(CharacterStepOpen());

  // A new press on the field selects its text, so typing replaces it.
  ASSERT_TRUE(engine::ui::Type(app, std::string(kName) + "/NameField", "Ai"));
  EXPECT_TRUE(OnBoarding_NameSelection::IsReady("Ai"));
  int updates = 0;
  // Added after the refused press, so the single update comes from storing the valid name.
  events->OnPlayerUpdated.Add([&updates] { ++updates; });
  ASSERT_TRUE(Press(app, std::string(kName) + "/NextButton"));
  EXPECT_FALSE(NodeActive(app, std::string(kName) + "/Error"));
  EXPECT_EQ(UserData::Nickname(), "Ai");
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(CharacterStepOpen());
  EXPECT_FALSE(step.isOpen);
}

TEST_F(OnBoardingTest, WithoutATapTheStoredAvatarStaysAlthoughTheFirstLooksChosen) {
  // Written before Build, so the flow starts with an avatar other than the first already stored.
  app.Prefs().SetInt(UserData::kAvatarIndexKey, 5);
  Build();
  ToNameStep();
  ASSERT_TRUE(Press(app, std::string(kName) + "/NextButton"));
  StepSeconds(2.5);
  auto& step = *manager->charSelectionScreen;
  // The border on the first avatar is just its starting look. Continue without a tap does not
  // write index 0, so the stored 5 survives.
  EXPECT_TRUE(Chosen(step, 0));
  EXPECT_TRUE(NodeActive(app, std::string(kCharacter) + "/ContinueButton"));
  ASSERT_TRUE(Press(app, std::string(kCharacter) + "/ContinueButton"));
  EXPECT_EQ(UserData::PlayerAvatarIndex(), 5);
  EXPECT_TRUE(NodeActive(app, kPermission));
}

TEST_F(OnBoardingTest, ARefusedMicrophoneStillShowsTheContinueButton) {
  engine::Permissions& permissions = app.GetPlatform().Permissions();
  permissions.SetGranted(engine::Permission::Microphone, false);
  // Without a prepared answer the dialog stays open until AnswerDialog, so the test can look at
  // the step while the question is pending.
  permissions.SetDialogAnswer(std::nullopt);
  Build();
  ToNameStep();
  ASSERT_TRUE(Press(app, std::string(kName) + "/NextButton"));
  StepSeconds(2.5);
  ASSERT_TRUE(Press(app, std::string(kCharacter) + "/ContinueButton"));
  StepSeconds(2.6);
  EXPECT_TRUE(permissions.IsDialogOpen());
  // The continue button waits for an answer of either kind; a refusal must not leave the player
  // stuck here.
  EXPECT_FALSE(NodeActive(app, std::string(kPermission) + "/ContinueHolder"));
  permissions.AnswerDialog(engine::PermissionAnswer::Denied);
  // Frames for the answer to travel back from the platform to the step.
  Step(2);
  EXPECT_TRUE(NodeActive(app, std::string(kPermission) + "/ContinueHolder"));
}

TEST_F(OnBoardingTest, TheWholeWalkEndsInTheMenuWithTheChosenNameAndCharacter) {
  Build();
  ToNameStep();
  ASSERT_TRUE(engine::ui::Type(app, std::string(kName) + "/NameField", "Kim"));
  ASSERT_TRUE(Press(app, std::string(kName) + "/NextButton"));
  StepSeconds(2.5);
  ASSERT_TRUE(Press(app, std::string(kCharacter) + "/Avatars/Avatar3"));
  EXPECT_TRUE(Chosen(*manager->charSelectionScreen, 3));
  // Choosing an avatar takes the border off the previous one, so a single choice is marked.
  EXPECT_FALSE(Chosen(*manager->charSelectionScreen, 0));
  ASSERT_TRUE(Press(app, std::string(kCharacter) + "/ContinueButton"));

  EXPECT_TRUE(NodeActive(app, kPermission));
  // The name typed two steps earlier is already stored and shown beside the character.
  EXPECT_EQ(NodeText(app, std::string(kPermission) + "/CharHolder/PlayerName"), "Kim");
  EXPECT_FALSE(NodeActive(app, std::string(kPermission) + "/ContinueHolder"));
  StepSeconds(2.6);
  ASSERT_TRUE(Press(app, std::string(kPermission) + "/ContinueHolder/ContinueButton"));

  EXPECT_TRUE(NodeActive(app, kRating));
  // The rating step asks the store for a review by itself after a while, and its continue button
  // is available by then.
  StepSeconds(3.2);
  EXPECT_TRUE(app.GetPlatform().StoreReview().WasCalled("RequestReviewFlow"));
  ASSERT_TRUE(Press(app, std::string(kRating) + "/ContinueHolder/ContinueButton"));
  StepSeconds(0.5);
  EXPECT_FALSE(NodeActive(app, kFlow));
  EXPECT_TRUE(menu->ActiveSelf());
  // Leaving the last step reports the completion once, stores the flag that keeps the flow closed
  // on later launches, and gives the screen back to the menu.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(UserData::Nickname(), "Kim");
  EXPECT_EQ(UserData::PlayerAvatarIndex(), 3);
  EXPECT_EQ(app.Prefs().GetInt(OnBoardingManager::CompletedKey), 1);
}

}  // namespace
}  // namespace game

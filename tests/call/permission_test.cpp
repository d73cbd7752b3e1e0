// The permission manager over the permissions stand-in: one request at a time, the popup on a
// refusal and the return from the settings page.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "call/app_permission_manager.h"
#include "call/call_screens.h"
#include "call/permission_popup_view.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/inspect.h"

namespace calltest {
namespace {

using engine::Permission;
using engine::PermissionAnswer;
using game::AppPermissionManager;
using game::AppPermissionType;

// Something that runs the requests, as a screen would.
struct Caller : engine::Component {};

// Runs the manager in a bare app without a room. A test queues a request with Ask, steps the
// frames by hand and plays the system's part through system().
class PermissionTest : public ::testing::Test {
 protected:
  // The microphone starts refused so that a request has something to ask. The camera is left as it
  // is, and the tests below count on it being granted.
  PermissionTest() {
    engine::App::Scope scope(app);
    manager = &app.CreateObject("AppPermissionManager").AddComponent<AppPermissionManager>();
    engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, "Canvas");
    popup = &game::CreatePermissionPopup(canvas.GetObject());
    caller = &app.CreateObject("Caller").AddComponent<Caller>();
    system().SetGranted(Permission::Microphone, false);
  }
  engine::Permissions& system() { return app.GetPlatform().Permissions(); }
  // Starts the request as a routine on the caller, which runs at once up to its first wait, so
  // some results are there without a Step. The callback writes into `results` by reference, so the
  // vector must outlive the routine and have that slot. An empty slot means no answer yet, as
  // distinct from a refusal.
  void Ask(AppPermissionType type, std::vector<std::optional<bool>>& results, size_t slot) {
    engine::App::Scope scope(app);
    caller->StartRoutine(manager->RequestPermission(
        type, [&results, slot](bool granted) { results[slot] = granted; }));
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Step(1.0 / 60);
  }
  engine::App app;
  AppPermissionManager* manager = nullptr;
  game::PermissionPopupView* popup = nullptr;
  Caller* caller = nullptr;
};

TEST_F(PermissionTest, EachAnswerOfTheSystemDialog) {
  struct Case {
    PermissionAnswer answer;
    bool granted;
  };
  for (Case c : {Case{PermissionAnswer::Granted, true}, Case{PermissionAnswer::Denied, false},
                 Case{PermissionAnswer::DeniedAndDontAskAgain, false}}) {
    // A grant from the round before would let the next request through without a dialog, so each
    // round starts refused.
    system().SetGranted(Permission::Microphone, false);
    system().SetDialogAnswer(c.answer);
    std::vector<std::optional<bool>> results(1);
    Ask(AppPermissionType::Microphone, results, 0);
    Step();
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(*results[0], c.granted);
    // The popup belongs to a refusal: it shows after both kinds of denial and stays hidden after a
    // grant.
    EXPECT_EQ(popup->IsShown(), !c.granted);
    EXPECT_EQ(system().IsGranted(Permission::Microphone), c.granted);
    EXPECT_FALSE(manager->requestInProgress);
    // Clears the popup so that the next round cannot pass on one left over.
    popup->Hide();
  }
  // Already granted: no dialog, no popup.
  system().ClearCalls();
  std::vector<std::optional<bool>> results(1);
  Ask(AppPermissionType::Camera, results, 0);
  // No Step is needed, since a request for a granted permission finishes within StartRoutine.
  EXPECT_EQ(results[0], true);
  EXPECT_FALSE(system().WasCalled("Request Camera dialog"));
  // Android knows its permissions by these exact strings, so a changed letter would ask for
  // something else.
  EXPECT_EQ(AppPermissionManager::GetAndroidPermission(AppPermissionType::Microphone),
            "android.permission.RECORD_AUDIO");
  EXPECT_EQ(AppPermissionManager::GetAndroidPermission(AppPermissionType::Camera),
            "android.permission.CAMERA");
}

TEST_F(PermissionTest, ASecondCallerWaitsForTheFirstAndIsThenGrantedWithoutADialog) {
  system().SetDialogAnswer(std::nullopt);  // the dialog stays open until answered
  std::vector<std::optional<bool>> results(2);
  Ask(AppPermissionType::Microphone, results, 0);
  Ask(AppPermissionType::Microphone, results, 1);
  // During these frames the first caller waits on the dialog and the second on the first.
  Step(5);
  EXPECT_TRUE(system().IsDialogOpen());
  // This tests whether the slots hold a value, not what it is, so a refusal would fail here as
  // well.
  EXPECT_FALSE(results[0] || results[1]);
  system().AnswerDialog(PermissionAnswer::Granted);
  Step(3);
  EXPECT_EQ(results[0], true);
  EXPECT_EQ(results[1], true);
  // One system request: the second caller found the permission granted.
  EXPECT_EQ(system().CallCount("Request Microphone"), 1u);
  // A caller that goes away mid-request does not block the next one.
  system().SetGranted(Permission::Microphone, false);
  // No dialog answer is set, so this request stays open and holds the manager's flag.
  Ask(AppPermissionType::Microphone, results, 0);
  EXPECT_TRUE(manager->requestInProgress);
  caller->StopAllRoutines();
  // Stopping the routine midway must still release the flag, because a waiting caller would
  // otherwise never get its turn.
  EXPECT_FALSE(manager->requestInProgress);
}

TEST_F(PermissionTest, ThePopupsSettingsButtonThenTheReturnRaisesTheGrantsOnce) {
  system().SetDialogAnswer(PermissionAnswer::Denied);
  std::vector<std::optional<bool>> results(1);
  Ask(AppPermissionType::Microphone, results, 0);
  ASSERT_TRUE(popup->IsShown());
  std::vector<std::pair<bool, bool>> returns;
  // The camera's grant comes first and the microphone's second, the order in which the pairs are
  // read below.
  manager->OnReturnedFromAppSettings.Add(
      [&](bool camera, bool mic) { returns.emplace_back(camera, mic); });
  ASSERT_TRUE(engine::ui::Press(app, "Canvas/PermissionPopup/Card/SettingsButton"));
  EXPECT_FALSE(popup->IsShown());
  EXPECT_TRUE(system().WasCalled("OpenAppSettings"));
  EXPECT_TRUE(manager->waitingForSettingsReturn);
  // The user grants in the settings and comes back: focus and pause both change.
  app.SetFocused(false);
  app.SetPaused(true);
  // The grant has to change before the app resumes, because the manager reads it on the return.
  system().SetGranted(Permission::Microphone, true);
  app.SetPaused(false);
  app.SetFocused(true);
  // Resuming and regaining focus both look like a return, but one visit to the settings may raise
  // the event only once.
  ASSERT_EQ(returns.size(), 1u);
  EXPECT_EQ(returns[0], std::make_pair(true, true));
  // Without a visit to the settings a return raises nothing.
  app.SetFocused(false);
  app.SetFocused(true);
  EXPECT_EQ(returns.size(), 1u);
}

TEST_F(PermissionTest, OnTheDesktopThePopupsSettingsButtonAsksADeniedPermissionAgain) {
  // With this switch the settings button settles the matter in place, without the app losing
  // focus.
  system().desktopSettingsPage = true;
  struct Case {
    PermissionAnswer answer;
    bool grantedAfter;
  };
  for (Case c : {Case{PermissionAnswer::Denied, true},
                 Case{PermissionAnswer::DeniedAndDontAskAgain, false}}) {
    SCOPED_TRACE(std::string(engine::PermissionAnswerName(c.answer)));
    system().SetGranted(Permission::Microphone, false);
    system().SetDialogAnswer(c.answer);
    std::vector<std::optional<bool>> results(1);
    Ask(AppPermissionType::Microphone, results, 0);
    // The first request is refused in both cases. They part only at the settings button, where a
    // plain denial turns into a grant and a final one stands.
    ASSERT_EQ(results[0], false);
    ASSERT_TRUE(popup->IsShown());
    std::vector<std::pair<bool, bool>> returns;
    // The handle is kept because `returns` lives for one round only. A listener left in place
    // would write to a destroyed vector in the next.
    auto handle = manager->OnReturnedFromAppSettings.Add(
        [&](bool camera, bool mic) { returns.emplace_back(camera, mic); });
    ASSERT_TRUE(engine::ui::Press(app, "Canvas/PermissionPopup/Card/SettingsButton"));
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(system().IsGranted(Permission::Microphone), c.grantedAfter);
    // The app never left: the return is raised at once, and only once.
    EXPECT_FALSE(manager->waitingForSettingsReturn);
    ASSERT_EQ(returns.size(), 1u);
    // Only the microphone's half is compared, as the case never touches the camera.
    EXPECT_EQ(returns[0].second, c.grantedAfter);
    app.SetFocused(false);
    app.SetFocused(true);
    EXPECT_EQ(returns.size(), 1u);
    manager->OnReturnedFromAppSettings.Remove(handle);
  }
}

TEST_F(PermissionTest, ThePopupsCloseButtonOnlyHidesIt) {
  system().SetDialogAnswer(PermissionAnswer::Denied);
  std::vector<std::optional<bool>> results(1);
  Ask(AppPermissionType::Microphone, results, 0);
  ASSERT_TRUE(popup->IsShown());
  ASSERT_TRUE(engine::ui::Press(app, "Canvas/PermissionPopup/Card/CloseButton"));
  EXPECT_FALSE(popup->IsShown());
  EXPECT_FALSE(system().WasCalled("OpenAppSettings"));
  // With the flag still off, a later change of focus is not taken for a return from the settings.
  EXPECT_FALSE(manager->waitingForSettingsReturn);
}

}  // namespace
}  // namespace calltest

// The connecting overlay: its texts per attempt, the matchmaking clock on unscaled time with
// the cancel offer after 15 s, the hide clip, and a real matchmaking wait cancelled from it.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/session/match_maker.h"
#include "engine/animator.h"
#include "engine/random.h"
#include "engine/ui/canvas.h"
#include "engine/ui/inspect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/session/session_fixture.h"
#include "tests/ui/menu_screens.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu/main_menu_factory.h"
#include "ui/menu/network_connecting_ui.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
namespace M = menutest;

// A seed whose first draw of the estimate is `estimate`.
uint64_t SeedForEstimate(int estimate) {
  // Tries seeds upwards until one fits, so an estimate that the range cannot yield would loop
  // forever. The range has to match the overlay's own draw, and that draw must be the first one
  // after seeding.
  for (uint64_t seed = 1;; ++seed) {
    engine::Random rnd(seed);
    if (rnd.Range(25, 45) == estimate) return seed;
  }
}

// Drives the overlay by invoking the match maker's events by hand, with no session behind them, so
// each test decides exactly when an attempt starts, switches or ends.
class ConnectingOverlayTest : public UiFixture {
 protected:
  // Members are initialised in declaration order, mm before ui, so the match maker already exists
  // when the overlay is created.
  ConnectingOverlayTest()
      : mm(app.CreateObject("MatchMaker").AddComponent<MatchMaker>()),
        ui(CreateConnectingOverlay(canvas->GetObject())) {
    Step();
  }
  // Steps until `seconds` of unscaled time have passed since `mark`.
  void RunTo(double seconds) {
    while (app.GetTime().unscaledTime - mark < seconds) Step();
  }
  // Sets the zero point for RunTo. Call it right after the event that starts the overlay's clock,
  // with no step between, or the two drift apart.
  void Mark() { mark = app.GetTime().unscaledTime; }
  // Being visible is not enough: once pressed, the button refuses input, and that no longer counts
  // as an offer.
  bool CancelOffered() { return NodeActive(app, M::kCancel) && ui.cancelButton->Interactable(); }
  MatchMaker& mm;
  NetworkConnectingUI& ui;
  double mark = 0;
};

// Minutes are not folded into hours: 6000 seconds are 100 full minutes, shown as "100:00".
TEST_F(ConnectingOverlayTest, ClockFormatsMinutesAndSeconds) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {9, "00:09"}, {75, "01:15"}, {3599, "59:59"}, {6000, "100:00"}};
  for (const auto& c : cases) EXPECT_EQ(NetworkConnectingUI::FormatClock(c.seconds), c.text);
}

// Follows one wait from start to cancel, then a second one that switches to hosting after the
// offer is out.
TEST_F(ConnectingOverlayTest, MatchmakingClockRunsOnUnscaledTimeAndOffersCancelAt15Seconds) {
  // The second attempt must replace the estimate of the first. The seed is set just before each
  // event because the estimate is drawn while the event runs.
  for (int estimate : {44, 25}) {
    app.GetRandom().SetSeed(SeedForEstimate(estimate));
    mm.onTryMatchmaking.Invoke();
    EXPECT_EQ(NodeText(app, M::kEstimated),
              "Estimated: " + NetworkConnectingUI::FormatClock(estimate));
  }
  EXPECT_EQ(NodeText(app, M::kEstimated), "Estimated: 00:25");
  Mark();
  // At a tenth of normal speed a scaled clock would read only "00:01" after the ten seconds below.
  app.GetTime().timeScale = 0.1f;  // the clock ignores the game's time scale
  EXPECT_TRUE(NodeActive(app, M::kOverlay));
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Finding match");
  EXPECT_TRUE(NodeActive(app, M::kWaitDetails));
  EXPECT_EQ(NodeText(app, M::kWaitTime), "00:00");
  EXPECT_FALSE(NodeActive(app, M::kCancel));

  RunTo(10);
  EXPECT_EQ(NodeText(app, M::kWaitTime), "00:10");
  // Hosting now and waiting: the clock keeps its start and estimate.
  mm.onMatchmakingResult.Invoke(false);
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Almost there..");
  EXPECT_EQ(NodeText(app, M::kWaitTime), "00:10");
  EXPECT_EQ(NodeText(app, M::kEstimated), "Estimated: 00:25");
  // RunTo stops on the first step at or past its target, so this stays below 15 only while a step
  // is shorter than 0.02 s.
  RunTo(14.98);
  EXPECT_FALSE(CancelOffered());
  RunTo(15);
  EXPECT_TRUE(CancelOffered());
  RunTo(75);
  EXPECT_EQ(NodeText(app, M::kWaitTime), "01:15");

  // Pressing only asks for the cancel. The wait details go and the button locks at once, but the
  // overlay stays up until a connection failure is reported, here with the reason Ok.
  ASSERT_TRUE(engine::ui::Press(app, M::kCancel));
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Cancelling");
  EXPECT_FALSE(NodeActive(app, M::kWaitDetails));
  EXPECT_FALSE(ui.cancelButton->Interactable());
  EXPECT_FALSE(ui._isShowingMatchmakingWait);
  StepSeconds(1);
  EXPECT_TRUE(NodeActive(app, M::kOverlay));  // until the session layer reports the end
  mm.OnConnectionFailed.Invoke(net::ShutdownReason::Ok);
  StepSeconds(0.5);
  EXPECT_FALSE(NodeActive(app, M::kOverlay));

  // A switch after 15 s keeps the cancel offer.
  mm.onTryMatchmaking.Invoke();
  Mark();
  RunTo(16);
  ASSERT_TRUE(CancelOffered());
  // No step follows the switch, so a clock restarted by it would read "00:00" instead of "00:16".
  mm.onMatchmakingResult.Invoke(false);
  EXPECT_TRUE(CancelOffered());
  EXPECT_EQ(NodeText(app, M::kWaitTime), "00:16");
}

// A wait in the lobby starts counting from zero, unlike the switch to hosting in the middle of a
// search, which keeps its clock.
TEST_F(ConnectingOverlayTest, AHostAloneInItsLobbyWaitsOnAFreshClock) {
  mm.onTryMatchmaking.Invoke();
  Mark();
  // Goes beyond 15 seconds so that the first wait has already offered a cancel; a leftover offer
  // or start time would then show up in the second wait.
  RunTo(20);
  mm.onMatchmakingResult.Invoke(false);
  mm.onMatchmakingResult.Invoke(true);  // somebody arrived
  StepSeconds(0.5);
  EXPECT_FALSE(NodeActive(app, M::kOverlay));
  // Lets more time pass while hidden: a clock carried over from the first wait would read about
  // "00:50" below.
  RunTo(50);

  // Has to come before the result event, since it is what makes that event show the lobby text
  // instead of "Almost there..".
  mm.onMatchmakingLobbyPlayerWait.Invoke();
  mm.onMatchmakingResult.Invoke(false);
  Mark();
  EXPECT_TRUE(NodeActive(app, M::kOverlay));
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Finding better players for you");
  EXPECT_EQ(NodeText(app, M::kWaitTime), "00:00");
  RunTo(14.98);
  EXPECT_FALSE(CancelOffered());
  RunTo(15);
  EXPECT_TRUE(CancelOffered());

  // The hide forgets the lobby wait.
  mm.onMatchmakingResult.Invoke(true);
  StepSeconds(0.5);
  mm.onMatchmakingResult.Invoke(false);
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Almost there..");
  EXPECT_EQ(NodeText(app, M::kWaitTime), "00:00");
}

TEST_F(ConnectingOverlayTest, EachAttemptShowsItsTextAndEveryEndHidesIt) {
  mm.onTryHostSession.Invoke();
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Creating a room");
  mm.onTryJoinSession.Invoke();
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Joining room");
  EXPECT_FALSE(NodeActive(app, M::kCancel));
  EXPECT_FALSE(NodeActive(app, M::kWaitDetails));
  // The second argument asks for the cancel button. The next call leaves it out, and the button
  // must disappear again.
  ui.ShowLoading("Can cancel", true);
  EXPECT_TRUE(CancelOffered());
  // Texts from others are shown as they are.
  ScreenHook<IConnectingOverlay>()->ShowLoading("<b>Reconnecting...</b>");
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "<b>Reconnecting...</b>");
  // Rich text is off, so the tags appear as plain characters and a message cannot style the label.
  EXPECT_FALSE(ui.loadingMessage->richText);
  EXPECT_FALSE(NodeActive(app, M::kCancel));

  // The lambdas below capture this by reference, so it has to stay alive as long as they do.
  NimbraAuthFailure failure(NimbraAuthFailureCode::CountryBlocked, "E", "");
  const std::function<void()> ends[] = {
      [&] { mm.onLobbyConnected.Invoke(true); },
      [&] { mm.OnConnectionFailed.Invoke(net::ShutdownReason::RoomIsFull); },
      [&] { mm.OnVersionMismatch.Invoke(VersionMismatchType::ClientOutdated); },
      [&] { mm.OnNimbraAuthenticationFailed.Invoke(failure); },
      [&] { ScreenHook<IConnectingOverlay>()->HideLoading(); },
  };
  // Read after the calls above, so each ending is held to exactly one more trigger than the one
  // before.
  int triggers = ui.anim->TriggerCount("disable");
  for (size_t i = 0; i < std::size(ends); ++i) {
    ui.ShowLoading("Game will start soon!");
    Step();
    ends[i]();
    EXPECT_EQ(ui.anim->TriggerCount("disable"), ++triggers) << i;
    EXPECT_TRUE(NodeActive(app, M::kOverlay)) << i;  // fading out
    // Long enough for the hide clip to finish, which is when the overlay goes inactive.
    StepSeconds(0.4);
    EXPECT_FALSE(NodeActive(app, M::kOverlay)) << i;
  }

  // A show during the fade wins.
  ui.ShowLoading("one");
  // The second show comes 0.1 s into the fade. If the old fade ran on, it would switch the overlay
  // off within the next half second or leave the panel partly transparent.
  ui.HideLoading();
  StepSeconds(0.1);
  ui.ShowLoading("two");
  StepSeconds(0.5);
  EXPECT_TRUE(NodeActive(app, M::kOverlay));
  EXPECT_FLOAT_EQ(ui.panelGroup->alpha, 1);
}

TEST_F(ConnectingOverlayTest, ASecondOverlayDestroysItself) {
  // The first overlay keeps both the instance and the screen hook; the newcomer marks itself
  // destroyed during creation and is gone after the next step.
  NetworkConnectingUI& second = CreateConnectingOverlay(canvas->GetObject());
  EXPECT_EQ(NetworkConnectingUI::I(), &ui);
  EXPECT_TRUE(second.GetObject().IsDestroyed());  // freed at the end of the next frame
  Step();
  EXPECT_EQ(app.FindObjectsOfType<NetworkConnectingUI>(true).size(), 1u);
  EXPECT_EQ(ScreenHook<IConnectingOverlay>(), &ui);
  // The surviving overlay must still react to events after the other one is gone.
  mm.onTryHostSession.Invoke();
  EXPECT_EQ(ui.loadingMessage->text, "Creating a room");
}

// Uses a real session peer, so the events come from actual matchmaking rather than from the test.
class MatchmakingOverlayTest : public sessiontest::SessionFixture {};

TEST_F(MatchmakingOverlayTest, ARealWaitSwitchesTextKeepsTheClockAndCancelsFromTheButton) {
  sessiontest::SessionPeer& peer = AddPeer("player");
  M::MenuPaths paths = M::BuildMenuScreens(*peer.app);
  Frame();
  engine::App& app = *peer.app;
  ASSERT_TRUE(engine::ui::Press(app, paths.Find()));
  const double start = app.GetTime().unscaledTime;
  auto elapsed = [&] { return app.GetTime().unscaledTime - start; };
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Finding match");

  // No room anywhere: the player hosts one and waits.
  ASSERT_TRUE(StepUntil([&] { return peer.Has("mm result 0"); })) << peer.Log();
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Almost there..");
  // Keeps the checks below meaningful: had the switch taken 15 seconds or more, the cancel button
  // would rightly be visible already.
  ASSERT_LT(elapsed(), 14.0);
  // The cast drops the fraction, as the clock shows whole seconds passed: 7.9 would give "00:07".
  EXPECT_EQ(NodeText(app, M::kWaitTime),
            NetworkConnectingUI::FormatClock(static_cast<int>(elapsed())));
  EXPECT_FALSE(NodeActive(app, M::kCancel));
  ASSERT_TRUE(StepUntil([&] { return NodeActive(app, M::kCancel); }));
  // Measured from the first press on the find button. A clock restarted when the player began
  // hosting would offer the cancel later than 15.1 seconds. The slack of 0.1 covers the frames
  // around the threshold.
  EXPECT_GE(elapsed(), 15.0);
  EXPECT_LT(elapsed(), 15.1);

  ASSERT_TRUE(engine::ui::Press(app, M::kCancel));
  EXPECT_EQ(NodeText(app, M::kOverlayMessage), "Cancelling");
  // Waits for both ends: the session work has to finish and the overlay has to fade out, and these
  // need not happen in the same frame.
  ASSERT_TRUE(StepUntil([&] { return !peer.MM().IsBusy() && !NodeActive(app, M::kOverlay); }))
      << peer.Log();
  EXPECT_TRUE(peer.Has("failed 0"));
  EXPECT_EQ(peer.Runner(), nullptr);
  EXPECT_EQ(peer.Phase(), GamePhase::Menu);
  // A cancel chosen by the player is no failure, so no panel may appear.
  EXPECT_FALSE(NodeActive(app, M::kDisconnectPanel));
}

}  // namespace
}  // namespace game

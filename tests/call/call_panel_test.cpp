// The call control panel driven by taps, on a client of a loopback room, and the pause
// recovery of the own voice on a virtual clock.

#include <gtest/gtest.h>

#include "call/voice_pause_recovery.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/ui/inspect.h"
#include "engine/ui/text.h"
#include "tests/call/call_fixture.h"

namespace calltest {
namespace {

// Each path names nodes from the canvas down, so renaming an object on the way makes the press
// fail. The call and mic buttons sit under FoldOut, and each test that taps them opens the panel
// first.
constexpr const char* kOpen = "Canvas/CallControlPanel/Holder/OpenButton";
constexpr const char* kCall = "Canvas/CallControlPanel/Holder/FoldOut/CallButton";
constexpr const char* kMic = "Canvas/CallControlPanel/Holder/FoldOut/MicButton";

// The taps go to the client `a`, so each wish has to travel to the host and back. Both pointers
// stay valid as peers are added, because callPeers_ holds every peer in its own allocation.
class CallPanelTest : public CallFixture {
 protected:
  // The host must be up before `a` joins. The ten frames let the objects spawn and their call
  // entries reach both peers.
  void SetUp() override {
    host = &AddCallPeer("host");
    a = &AddCallPeer("a");
    Host(*host);
    Join(*a);
    Frames(10);
  }
  // Presses a node in the app of `a` only, then runs six frames so that the panel has reacted
  // before the caller checks it.
  bool Tap(const char* path) {
    engine::App::Scope scope(a->App());
    bool ok = engine::ui::Press(a->App(), path);
    // A failed press prints the log lines above Info, which would otherwise stay hidden behind a
    // bare false.
    if (!ok)
      for (auto& l : a->App().GetLog().Lines())
        if (l.level != engine::LogLevel::Info) std::cout << l.text << "\n";
    Frames(6);
    return ok;
  }
  std::string CallLabel() { return a->Panel().callButtonText->text; }
  bool MicOpenShown() { return a->Panel().micOpenImage->ActiveSelf(); }

  CallPeer* host = nullptr;
  CallPeer* a = nullptr;
};

TEST_F(CallPanelTest, OpeningReadsTheCallStateAndTheButtonsSendWishes) {
  game::UI_CallControlPanel& panel = a->Panel();
  EXPECT_TRUE(panel.isReady);
  EXPECT_FALSE(panel.isOpen);
  // Before the first opening the panel's own flags are off.
  EXPECT_EQ(CallLabel(), "Join<br>Call");
  EXPECT_FALSE(MicOpenShown());
  ASSERT_TRUE(Tap(kOpen));
  EXPECT_TRUE(panel.isOpen);
  EXPECT_TRUE(panel.buttonAnim->GetBool("isOpen"));
  // Opening copies the player's entry into the panel. A join sets every flag on, so the label
  // turns from Join to Leave.
  EXPECT_EQ(CallLabel(), "Leave<br>Call");
  EXPECT_TRUE(MicOpenShown());
  EXPECT_TRUE(a->App().GetPlatform().Haptics().WasCalled("Play LightImpact"));

  ASSERT_TRUE(Tap(kMic));
  EXPECT_FALSE(MicOpenShown());
  ASSERT_TRUE(Tap(kCall));
  EXPECT_EQ(CallLabel(), "Join<br>Call");
  // The panel has already changed its own label and icon. These frames carry the two wishes to the
  // host and the new state back, so both copies can be checked.
  Frames(10);
  for (CallPeer* p : {host, a}) {
    EXPECT_FALSE(p->Call()->GetPlayerMicState(a->Id()));
    EXPECT_FALSE(p->Call()->GetInCallState(a->Id()));
    EXPECT_TRUE(p->Has("incall " + std::to_string(a->Id()) + " off"));
  }
  // The host's panel follows its own entry, as a client's does.
  host->In([&] { host->Panel().OnClickOpenButton(); });
  EXPECT_TRUE(host->Panel().localInCallState);
  // Tap works on `a` alone, so the handlers of the host's panel are called directly.
  host->In([&] { host->Panel().OnClickEndCallButton(); });
  Frames(10);
  EXPECT_FALSE(host->Call()->GetInCallState(host->Id()));
  host->In([&] { host->Panel().OnClickOpenButton(); });  // fold
  host->In([&] { host->Panel().OnClickOpenButton(); });  // and open: reads the entry again
  EXPECT_FALSE(host->Panel().localInCallState);
}

TEST_F(CallPanelTest, ATouchOutsideFoldsThePanelAndOneInsideKeepsItOpen) {
  ASSERT_TRUE(Tap(kOpen));
  game::UI_CallControlPanel& panel = a->Panel();
  // The rectangle is asked for after opening, so it describes the unfolded panel.
  auto inside = engine::ui::NodeScreenRect(a->App(), "Canvas/CallControlPanel/Holder/FoldOut");
  ASSERT_TRUE(inside);
  // A point 20 in from the far x edge and 10 from the y origin is still within FoldOut, so the
  // touch must not fold the panel.
  a->In([&] { engine::ui::PressAt(a->App(), {inside->x + inside->width - 20, inside->y + 10}); });
  Frames(2);
  EXPECT_TRUE(panel.isOpen);
  a->In([&] { engine::ui::PressAt(a->App(), {540, 1500}); });
  Frames(2);
  EXPECT_FALSE(panel.isOpen);
  EXPECT_FALSE(panel.buttonAnim->GetBool("isOpen"));
  // Folding leaves the holder active. It goes inactive only when the player's own object despawns.
  EXPECT_TRUE(panel.holder->ActiveSelf());
}

TEST_F(CallPanelTest, TheCallButtonDoesNothingWhileTheCallIsNotLive) {
  ASSERT_TRUE(Tap(kOpen));
  host->In([&] { host->Call()->RPC_StopVideoCall(); });
  Frames(10);
  // The stop must have reached `a` before the tap, or the button would still act on a live call.
  ASSERT_FALSE(a->Call()->IsCallLive);
  // Clears what was recorded up to the stop, so the empty list at the end speaks for the tap
  // alone.
  a->events.clear();
  ASSERT_TRUE(Tap(kCall));
  Frames(10);
  EXPECT_TRUE(a->Panel().localInCallState);
  // Stopping the call leaves the player entries alone: the host still has `a` down as in the call,
  // and the tap sends no wish to change that.
  EXPECT_TRUE(host->Call()->GetInCallState(a->Id()));
  EXPECT_TRUE(a->events.empty());
}

TEST_F(CallPanelTest, AMicrophoneTapWithoutPermissionAsksAndOnGrantSwitchesTheRecorderOn) {
  a->System().SetGranted(engine::Permission::Microphone, false);
  // The permission is withdrawn after the room has settled, so the recorder and the icons are told
  // to read it again.
  a->In([&] { a->On<game::PlayerVoiceLevelTracker>(a->Id())->ConfigRecorder(); });
  a->In([&] { a->Panel().ConfigPermissionIcons(); });
  auto* recorder = a->On<game::VoiceRecorder>(a->Id());
  EXPECT_FALSE(recorder->IsEnabled());
  EXPECT_TRUE(a->Panel().micPermissionMark->ActiveSelf());
  EXPECT_TRUE(a->Panel().permissionProblemMark->ActiveSelf());
  ASSERT_TRUE(Tap(kOpen));
  const bool micBefore = a->Panel().localMicState;
  a->System().SetDialogAnswer(engine::PermissionAnswer::Granted);
  ASSERT_TRUE(Tap(kMic));
  EXPECT_TRUE(a->System().WasCalled("Request Microphone dialog Granted"));
  EXPECT_FALSE(a->Panel().micPermissionMark->ActiveSelf());
  EXPECT_FALSE(a->Panel().permissionProblemMark->ActiveSelf());
  // The tap that asks for the permission does not also toggle the mic, so a grant leaves the state
  // as it was.
  EXPECT_EQ(a->Panel().localMicState, micBefore);
  EXPECT_TRUE(recorder->IsEnabled());
  Frames(3);
  EXPECT_TRUE(recorder->IsRecording());
  EXPECT_TRUE(recorder->IsCurrentlyTransmitting());
}

TEST_F(CallPanelTest, RefusedForGoodEveryMicTapShowsThePopupAgain) {
  a->System().SetGranted(engine::Permission::Microphone, false);
  a->System().SetDialogAnswer(engine::PermissionAnswer::DeniedAndDontAskAgain);
  for (int tap = 0; tap < 2; ++tap) {
    // The popup's button lies outside the panel, so each close also folds it.
    ASSERT_FALSE(a->Panel().isOpen);
    ASSERT_TRUE(Tap(kOpen));
    ASSERT_TRUE(Tap(kMic));
    auto* popup = a->Permissions().popupView;
    ASSERT_TRUE(popup->IsShown()) << tap;
    EXPECT_EQ(popup->messageText->text, a->Permissions().microphonePopupMessage);
    a->In([&] { engine::ui::Press(a->App(), "Canvas/PermissionPopup/Card/CloseButton"); });
    Frames(2);
    EXPECT_FALSE(popup->IsShown());
  }
  // The first tap gets the dialog and the final refusal. The second is refused by the system
  // without a dialog, yet the popup must still appear.
  EXPECT_EQ(a->System().CallCount("Request Microphone dialog DeniedAndDontAskAgain"), 1u);
  EXPECT_EQ(a->System().CallCount("Request Microphone refused without dialog"), 1u);
  EXPECT_FALSE(a->System().WasCalled("OpenAppSettings"));
  EXPECT_TRUE(a->Panel().micPermissionMark->ActiveSelf());
}

TEST_F(CallPanelTest, PauseRecoveryStopsSendingAndRestoresAfterTheDelayInRealTime) {
  auto* recorder = a->On<game::VoiceRecorder>(a->Id());
  auto* recovery = a->On<game::VoicePauseRecovery>(a->Id());
  ASSERT_TRUE(recovery->IsEnabled());
  // The recovery runs only on the player's own copy of the object. The host's copy of `a` has it
  // disabled.
  EXPECT_FALSE(host->On<game::VoicePauseRecovery>(a->Id())->IsEnabled());
  ASSERT_TRUE(recorder->TransmitEnabled());
  // Scaled time would stretch 0.15 s to 0.6 s, or 36 frames, so a recovery within eleven frames
  // proves that the delay ignores the scale.
  a->App().GetTime().timeScale = 0.25f;  // the delay is real time
  a->App().SetPaused(true);
  a->App().Audio().SetPaused(true);
  EXPECT_FALSE(recorder->RecordingEnabled());
  EXPECT_FALSE(recorder->TransmitEnabled());
  // The pause turns the transmit switch off, so its earlier value is kept here for the recovery to
  // restore.
  EXPECT_TRUE(recovery->wasTransmittingBeforePause);
  // Thirty paused frames are longer than the delay, which shows that it counts from the resume and
  // not from the pause.
  Frames(30);
  a->App().SetPaused(false);
  // 0.15 s is nine frames; the switches come back one frame after the delay.
  Frames(9);
  EXPECT_FALSE(recorder->TransmitEnabled());
  EXPECT_TRUE(recovery->IsRecovering());
  Frames(2);
  EXPECT_TRUE(recorder->RecordingEnabled());
  EXPECT_TRUE(recorder->TransmitEnabled());
  EXPECT_FALSE(recovery->IsRecovering());
  // The test paused the audio itself and never resumes it, so the recovery must have done so.
  EXPECT_FALSE(a->App().Audio().IsPaused());
  EXPECT_EQ(a->room->Logged("[VoicePauseRecovery] Pause: True"), 1u);
  EXPECT_EQ(a->room->Logged("[VoicePauseRecovery] Recover start record False, transmit False"), 1u);
  EXPECT_EQ(a->room->Logged("[VoicePauseRecovery] Recover done record True, transmit True"), 1u);

  // A focus change without a pause leaves the switches as the call state says.
  a->App().SetFocused(false);
  a->App().SetFocused(true);
  // Twelve frames outlast the nine of the delay and the one after it, so a recovery begun by the
  // focus change would be over by now.
  Frames(12);
  EXPECT_TRUE(recorder->TransmitEnabled());
  EXPECT_EQ(a->room->Logged("[VoicePauseRecovery] Focus: True"), 1u);
}

}  // namespace
}  // namespace calltest

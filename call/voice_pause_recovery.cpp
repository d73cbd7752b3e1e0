/*
 * Stores the recorder's two switches when the app pauses, and brings sound and capture back when
 * the pause ends or the focus returns. Both events go through StartRecovery, which keeps one
 * routine at a time. The object without input authority takes no part.
 */
#include "call/voice_pause_recovery.h"

#include <string>

#include "call/player_voice_runtime.h"
#include "call/voice_recorder.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/text.h"

namespace game {

namespace {
const char* Flag(bool v) {
  return v ? "True" : "False";
}
}  // namespace

bool VoicePauseRecovery::IsOwn() const {
  return IsValid() && HasInputAuthority();
}

void VoicePauseRecovery::Spawned() {
  if (!recorder) recorder = GetObject().GetComponent<VoiceRecorder>();
  if (!HasInputAuthority()) SetEnabled(false);
}

void VoicePauseRecovery::OnApplicationPause(bool paused) {
  if (!IsOwn()) return;
  if (logState) engine::LogInfo(std::string("[VoicePauseRecovery] Pause: ") + Flag(paused));
  if (paused) {
    if (!recorder) return;
    // Both switches are read before they are turned off below; the other way round, false would be
    // stored for both and put back later.
    wasRecordingBeforePause = recorder->RecordingEnabled();
    wasTransmittingBeforePause = recorder->TransmitEnabled();
    if (disableTransmitWhilePaused) {
      recorder->SetRecordingEnabled(false);
      recorder->SetTransmitEnabled(false);
    }
    return;
  }
  StartRecovery();
}

void VoicePauseRecovery::OnApplicationFocus(bool focused) {
  if (!IsOwn()) return;
  if (logState) engine::LogInfo(std::string("[VoicePauseRecovery] Focus: ") + Flag(focused));
  if (focused) StartRecovery();
}

// A newer event starts the wait over. With the default delay of 0.15 s, a resume at 0 s and a
// focus at 0.1 s give one recovery, at 0.25 s.
void VoicePauseRecovery::StartRecovery() {
  if (IsRecovering()) StopRoutine(recovery_);
  recovery_ = 0;
  recovery_ = StartRoutine(Recover());
}

std::string VoicePauseRecovery::SwitchesText() const {
  if (!recorder) return "recorder none";
  return std::string("record ") + Flag(recorder->RecordingEnabled()) + ", transmit " +
         Flag(recorder->TransmitEnabled()) + ", transmitting " +
         Flag(recorder->IsCurrentlyTransmitting());
}

engine::Routine VoicePauseRecovery::Recover() {
  co_await engine::WaitRealSeconds(recoverDelay);
  engine::AudioSystem& audio = GetApp().Audio();
  if (logState)
    engine::LogInfo("[VoicePauseRecovery] Recover start " + SwitchesText() + ", audio paused " +
                    Flag(audio.IsPaused()) + ", volume " +
                    engine::text::Format("{0:F2}", audio.MasterVolume()));
  audio.SetPaused(false);
  // This drops the microphone object; the recorder makes a new one in its own Update once
  // recording is on.
  if (recorder) recorder->ResetLocalCapture();
  co_await engine::NextFrame();
  if (recorder) {
    recorder->SetRecordingEnabled(wasRecordingBeforePause);
    recorder->SetTransmitEnabled(wasTransmittingBeforePause);
  }
  // The call state has the last word: switches stored at an earlier pause (or none at all,
  // for a focus change without a pause) must not leave the microphone off.
  if (auto* runtime = GetObject().GetComponent<PlayerVoiceRuntime>()) runtime->RefreshVoiceState();
  if (logState) engine::LogInfo("[VoicePauseRecovery] Recover done " + SwitchesText());
  // Zero stands for no routine, so IsRecovering turns false and the next StartRecovery has nothing
  // to stop.
  recovery_ = 0;
}

}  // namespace game

/*
 * Turns the call state into three switches for a player's object on this phone: recording, sending
 * and hearing. Spawned hands the speaker a test that reads the networked call state whenever it is
 * called. Start subscribes to the call hub, whose events lead to RefreshVoiceState, except the
 * volume event, which goes straight to the audio source. RefreshVoiceState works the gate out
 * afresh from the current state, so repeated events do no harm.
 */
#include "call/player_voice_runtime.h"

#include "call/local_video_call_controller.h"
#include "call/networked_video_call_controller.h"
#include "call/voice_recorder.h"
#include "call/voice_speaker.h"
#include "core/room/player_object.h"
#include "engine/audio_stream_source.h"

namespace game {

// Fields of the other role stay false. For the own object in a live call with the microphone
// muted, record is true and transmit false: muting stops the sending, not the recording.
VoiceGate ComputeVoiceGate(bool ownObject, bool live, bool inCallMe, bool inCallThem, bool micMe,
                           bool micThem) {
  VoiceGate g;
  if (ownObject) {
    g.record = live && inCallMe;
    g.transmit = live && inCallMe && micMe;
  } else {
    g.audible = live && inCallMe && inCallThem && micThem;
  }
  return g;
}

void PlayerVoiceRuntime::Spawned() {
  if (speaker) speaker->admit = [this] { return AdmitsVoice(); };
}

int PlayerVoiceRuntime::PlayerIdOfObject() const {
  return playerObject ? playerObject->Ref->PlayerId() : 0;
}

// Unlike the audible gate, this looks neither at whether the call is live nor at this phone's own
// in-call state. Id 0 means there is no player object and is refused.
bool PlayerVoiceRuntime::AdmitsVoice() const {
  const NetworkedVideoCallController* call = NetworkedVideoCallController::I();
  const int them = PlayerIdOfObject();
  return call && them != 0 && call->GetInCallState(them) && call->GetPlayerMicState(them);
}

void PlayerVoiceRuntime::Start() {
  auto* hub = LocalVideoCallController::I();
  // The event reports changes only, so the volume in force now has to be taken here.
  if (voiceAudioSource && hub) voiceAudioSource->SetVolume(hub->callVolumeMultiplier);
  Subscribe();
  RefreshVoiceState();
}

void PlayerVoiceRuntime::Subscribe() {
  auto* hub = LocalVideoCallController::I();
  // Without a hub the flag stays false, so a later call can still subscribe; with it set, handlers
  // are not added twice.
  if (!hub || subscribed_) return;
  subscribed_ = true;
  auto refresh = [this] { RefreshVoiceState(); };
  hub->OnVideoCallStarted.Add(this, refresh);
  hub->OnVideoCallEnded.Add(this, refresh);
  hub->OnPlayerMicStateChanged.Add(this, [this](int, bool) { RefreshVoiceState(); });
  hub->OnPlayerInCallStateChanged.Add(this, [this](int, bool) { RefreshVoiceState(); });
  hub->OnPlayerJoinedToCall.Add(this, [this](int) { RefreshVoiceState(); });
  hub->OnCallMasterVolumeMultiplierChanged.Add(this, [this](float value) {
    if (voiceAudioSource) voiceAudioSource->SetVolume(value);
  });
}

void PlayerVoiceRuntime::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  auto* hub = LocalVideoCallController::I();
  if (!hub) return;
  hub->OnVideoCallStarted.RemoveAll(this);
  hub->OnVideoCallEnded.RemoveAll(this);
  hub->OnPlayerMicStateChanged.RemoveAll(this);
  hub->OnPlayerInCallStateChanged.RemoveAll(this);
  hub->OnPlayerJoinedToCall.RemoveAll(this);
  hub->OnCallMasterVolumeMultiplierChanged.RemoveAll(this);
}

void PlayerVoiceRuntime::OnDestroy() {
  Unsubscribe();
}

void PlayerVoiceRuntime::RefreshVoiceState() {
  if (!playerObject) return;
  auto* hub = LocalVideoCallController::I();
  const int me = hub ? hub->localPlayerId : 0;
  const int them = PlayerIdOfObject();
  const NetworkedVideoCallController* call = NetworkedVideoCallController::I();
  const bool live = LocalVideoCallController::IsLivedCallLive();
  const bool inCallMe = call && call->GetInCallState(me);
  const bool inCallThem = call && call->GetInCallState(them);
  const bool micMe = call && call->GetPlayerMicState(me);
  const bool micThem = call && call->GetPlayerMicState(them);
  const bool own = HasInputAuthority();
  const VoiceGate gate = ComputeVoiceGate(own, live, inCallMe, inCallThem, micMe, micThem);
  if (own) {
    if (recorder) {
      recorder->SetRecordingEnabled(gate.record);
      recorder->SetTransmitEnabled(gate.transmit);
    }
    // The own object's playback is muted whatever the gate says, so players do not hear
    // themselves.
    if (voiceAudioSource) voiceAudioSource->SetMute(true);
  } else if (voiceAudioSource) {
    voiceAudioSource->SetMute(!gate.audible);
  }
}

}  // namespace game

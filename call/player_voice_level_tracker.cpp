/*
 * Measures how loud a player's voice is and smooths it for display. The local player's level comes
 * from the recorder's peak on each Update, a remote player's from decoded frames delivered by the
 * speaker's event. Both raise a shared target, which Smooth follows and lets decay. ConfigRecorder
 * has to find the microphone permission granted before Update does anything.
 */
#include "call/player_voice_level_tracker.h"

#include <algorithm>
#include <cmath>

#include "call/player_voice_runtime.h"
#include "call/voice_recorder.h"
#include "call/voice_speaker.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/scene_object.h"

namespace game {

PlayerVoiceLevelTracker* PlayerVoiceLevelTracker::Find(int playerId) {
  // Id 0 is treated as no player.
  if (playerId == 0) return nullptr;
  for (PlayerObject* p : PlayerRegistry::Players())
    if (p->Ref->PlayerId() == playerId)
      return p->GetObject().GetComponent<PlayerVoiceLevelTracker>();
  return nullptr;
}

float PlayerVoiceLevelTracker::OwnLevel(float peak, float gain) {
  const float v = peak * gain;
  // Checked before the clamp, because NaN would pass through it. A peak of 0.2 with gain 3 gives
  // 0.6.
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

float PlayerVoiceLevelTracker::RemoteLevel(std::span<const float> samples, float gain) {
  if (samples.empty()) return 0;
  float sum = 0;
  // Absolute values are needed since the halves of a wave would cancel out: 0.1 and -0.3 average
  // 0.2, and gain 2 makes that 0.4. The empty check above prevents dividing by zero.
  for (float s : samples) sum += std::abs(s);
  const float v = sum / static_cast<float>(samples.size()) * gain;
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Moves the level toward the target, then shrinks the target itself so that it fades without new
// sound. At dt = 1/60 the factors are 0.5 and 1/3: from level 0 and target 0.6, the level becomes
// 0.3 and the target 0.4. The clamps stop a long frame from overshooting.
void PlayerVoiceLevelTracker::Smooth(float& smoothed, float& target, float dt) {
  smoothed += (target - smoothed) * std::clamp(dt * 30.0f, 0.0f, 1.0f);
  target -= target * std::clamp(dt * 20.0f, 0.0f, 1.0f);
}

void PlayerVoiceLevelTracker::Spawned() {
  ConfigRecorder();
}

void PlayerVoiceLevelTracker::ConfigRecorder() {
  engine::App& app = GetApp();
  // Read only here, so a permission granted later takes effect when this method runs again.
  hasPermission = app.GetPlatform().Permissions().IsGranted(engine::Permission::Microphone);
  const bool own = HasInputAuthority();
  if (!recorder) return;
  if (hasPermission) {
    // On other players' objects own is false, so their recorder stays off on this peer.
    recorder->SetEnabled(own);
    recorder->SetRecordingEnabled(own);
    recorder->SetTransmitEnabled(own);
    recorder->RestartRecording();
    // The switches follow the call state again at once (muted stays muted).
    if (auto* runtime = GetObject().GetComponent<PlayerVoiceRuntime>())
      runtime->RefreshVoiceState();
  } else {
    recorder->SetEnabled(false);
    recorder->SetRecordingEnabled(false);
    recorder->SetTransmitEnabled(false);
  }
}

void PlayerVoiceLevelTracker::Update() {
  if (!hasPermission) return;
  if (HasInputAuthority()) {
    const float peak = recorder ? OwnLevel(recorder->PeakAmplitude(), localGain) : 0.0f;
    // Keeps the louder of the new peak and the fading target, so a short sound isn't lost at once.
    targetLevel = std::max(targetLevel, peak);
  } else if (speaker && speaker->IsLinked() && !remoteSubscribed) {
    // Waits for the speaker to be linked and subscribes once. The speaker is remembered
    // separately, so the removal goes to the one subscribed to even if the field changes.
    remoteSubscribed = true;
    subscribedTo_ = speaker;
    subscription_ = speaker->OnDecodedFrame.Add(
        [this](std::span<const float> samples) { OnRemoteFrame(samples); });
  }
  Smooth(SmoothedLevel, targetLevel, GetApp().GetTime().deltaTime);
}

void PlayerVoiceLevelTracker::OnRemoteFrame(std::span<const float> samples) {
  // Several frames may arrive between two updates; the loudest one wins.
  targetLevel = std::max(targetLevel, RemoteLevel(samples, remoteGain));
}

void PlayerVoiceLevelTracker::Unsubscribe() {
  if (remoteSubscribed && subscribedTo_ && subscribedTo_->IsLinked())
    subscribedTo_->OnDecodedFrame.Remove(subscription_);
  subscribedTo_ = nullptr;
  subscription_ = 0;
  remoteSubscribed = false;
}

void PlayerVoiceLevelTracker::OnDisable() {
  // This also clears remoteSubscribed, so Update can subscribe again after the component is
  // enabled.
  Unsubscribe();
  targetLevel = 0;
  SmoothedLevel = 0;
}

void PlayerVoiceLevelTracker::OnDestroy() {
  if (subscribedTo_) subscribedTo_->OnDecodedFrame.Remove(subscription_);
  subscribedTo_ = nullptr;
}

}  // namespace game

/*
 * Keeps one call hub per App, which turns call changes into local events and follows the stored
 * volume preference. Awake claims the singleton slot, and Update then compares the preference with
 * the last value seen and announces a new multiplier when it differs. The Invoke methods raise
 * their events synchronously and, apart from the volume one, change no state.
 */
#include "call/local_video_call_controller.h"

#include <algorithm>
#include <cmath>

#include "call/networked_video_call_controller.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/preferences.h"

namespace game {

LocalVideoCallController* LocalVideoCallController::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<LocalVideoCallController>() : nullptr;
}

void LocalVideoCallController::Awake() {
  engine::App& app = GetApp();
  // The first hub keeps the slot; a later one destroys its own object and returns before it can
  // read the volume.
  if (auto* existing = app.Singleton<LocalVideoCallController>(); existing && existing != this) {
    engine::LogError("Multiple VideoCallController instances found! Destroying the new one.");
    app.Destroy(GetObject());
    return;
  }
  app.SetSingleton<LocalVideoCallController>(this);
  // Loads the volume at once instead of a frame later: storedVolume_ starts at -1, so any stored
  // value from 0 to 100 counts as a change.
  Update();
}

void LocalVideoCallController::Update() {
  if (GetApp().Singleton<LocalVideoCallController>() != this) return;
  const int stored = GetApp().Prefs().GetInt(kCallVolumeKey, kDefaultCallVolume);
  if (stored == storedVolume_) return;
  // The raw value is remembered, not the clamped one, so a stored 150 is announced once as 1.0 and
  // not again every frame. A stored 35 gives 0.35.
  storedVolume_ = stored;
  InvokeMasterVolumeMultiplierChanged(static_cast<float>(std::clamp(stored, 0, 100)) / 100.0f);
}

bool LocalVideoCallController::IsLivedCallLive() {
  NetworkedVideoCallController* call = NetworkedVideoCallController::I();
  return call && call->IsCallLive;
}

void LocalVideoCallController::InvokeMasterVolumeMultiplierChanged(float value) {
  // NaN and infinity become 0, which is silence. The field is written before the event, so a
  // listener reading it sees the value it was passed. A value set by a direct call lasts until the
  // stored preference next changes.
  callVolumeMultiplier = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  OnCallMasterVolumeMultiplierChanged.Invoke(callVolumeMultiplier);
}

void LocalVideoCallController::InvokeLobbyDisbanded() {
  engine::LogInfo("Lobby disbanded, invoking event");
  OnLobbyDisbanded.Invoke();
}

void LocalVideoCallController::InvokeVideoCallStarted() {
  OnVideoCallStarted.Invoke();
}
void LocalVideoCallController::InvokeVideoCallEnded() {
  OnVideoCallEnded.Invoke();
}
void LocalVideoCallController::InvokePlayerJoinedTheCall(int playerId) {
  OnPlayerJoinedToCall.Invoke(playerId);
}
void LocalVideoCallController::InvokePlayerLeftTheCall(int playerId) {
  OnPlayerLeftTheCall.Invoke(playerId);
}
void LocalVideoCallController::InvokeMicStateChanged(int playerId, bool on) {
  OnPlayerMicStateChanged.Invoke(playerId, on);
}
void LocalVideoCallController::InvokeVideoStateChanged(int playerId, bool on) {
  OnPlayerVideoStateChanged.Invoke(playerId, on);
}
void LocalVideoCallController::InvokeInCallStateChanged(int playerId, bool inCall) {
  OnPlayerInCallStateChanged.Invoke(playerId, inCall);
}

}  // namespace game

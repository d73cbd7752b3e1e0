#pragma once

#include "engine/routine.h"
#include "net/network_behaviour.h"

namespace game {

class VoiceRecorder;

// On the local player's own object: stops sending voice while the app is in the background,
// and when it comes back clears the global audio pause, restarts the microphone capture and
// puts the recorder's switches back.
class VoicePauseRecovery : public net::NetworkBehaviour {
 public:
  VoiceRecorder* recorder = nullptr;
  bool disableTransmitWhilePaused = true;
  float recoverDelay = 0.15f;
  bool logState = true;

  bool wasRecordingBeforePause = false;
  bool wasTransmittingBeforePause = false;

  bool IsRecovering() const { return recovery_ && IsRoutineRunning(recovery_); }

 protected:
  void Spawned() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  bool IsOwn() const;
  void StartRecovery();
  engine::Routine Recover();
  std::string SwitchesText() const;

  engine::RoutineHandle recovery_ = 0;
};

}  // namespace game

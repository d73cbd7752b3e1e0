#pragma once

#include <span>

#include "net/network_behaviour.h"

namespace game {

class VoiceRecorder;
class VoiceSpeaker;

// How loud a player speaks, for the speaking pulse of the player's picture: the own
// microphone's peak, or the mean of another player's decoded voice, smoothed over frames.
class PlayerVoiceLevelTracker : public net::NetworkBehaviour {
 public:
  static constexpr float kSpeakingLevel = 0.03f;

  // The tracker of the player with this network id in the room, or null.
  static PlayerVoiceLevelTracker* Find(int playerId);

  float SmoothedLevel = 0;
  bool IsSpeaking() const { return SmoothedLevel > kSpeakingLevel; }

  float localGain = 12;
  float remoteGain = 18;
  VoiceSpeaker* speaker = nullptr;
  VoiceRecorder* recorder = nullptr;

  float targetLevel = 0;
  bool hasPermission = false;
  bool remoteSubscribed = false;

  // Takes the phone's microphone permission and switches the recorder to match.
  void ConfigRecorder();

  // The meter's steps, on their own for tests.
  static float OwnLevel(float peak, float gain);
  static float RemoteLevel(std::span<const float> samples, float gain);
  // Moves `smoothed` towards `target` for a frame of dt, then lets `target` decay.
  static void Smooth(float& smoothed, float& target, float dt);

 protected:
  void Spawned() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnRemoteFrame(std::span<const float> samples);
  void Unsubscribe();
  VoiceSpeaker* subscribedTo_ = nullptr;
  int subscription_ = 0;
};

}  // namespace game

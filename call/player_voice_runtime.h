#pragma once

#include "net/network_behaviour.h"

namespace engine {
class AudioStreamSource;
}

namespace game {

class PlayerObject;
class VoiceRecorder;
class VoiceSpeaker;

// What the call lets each player's object do with sound on this phone.
struct VoiceGate {
  bool record = false;    // own object: the microphone records
  bool transmit = false;  // own object: the voice is sent
  bool audible = false;   // another player's object: that voice is heard
};

// The gating rule, from the call state as this phone sees it.
VoiceGate ComputeVoiceGate(bool ownObject, bool live, bool inCallMe, bool inCallThem, bool micMe,
                           bool micThem);

// Switches the player's recorder and voice playback on and off from the call state, and sets
// the voices' volume to the call volume. Keeps no state of its own.
class PlayerVoiceRuntime : public net::NetworkBehaviour {
 public:
  VoiceRecorder* recorder = nullptr;
  engine::AudioStreamSource* voiceAudioSource = nullptr;
  PlayerObject* playerObject = nullptr;
  // The package's speaker on the same object; the call state decides which datagrams it takes.
  VoiceSpeaker* speaker = nullptr;

  void RefreshVoiceState();
  // A datagram from this object's player may be taken: it is in the call with its microphone on.
  bool AdmitsVoice() const;

 protected:
  void Spawned() override;
  void Start() override;
  void OnDestroy() override;

 private:
  int PlayerIdOfObject() const;
  void Subscribe();
  void Unsubscribe();
  bool subscribed_ = false;
};

}  // namespace game

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/microphone.h"
#include "engine/opus_codec.h"
#include "net/network_behaviour.h"

namespace game {

// The local player's voice recorder: while recording is switched on (and the phone holds the
// microphone permission) the microphone is open and its level is measured; while transmitting
// is switched on as well, the 20 ms frames that carry sound are encoded and sent to the room,
// two to a voice datagram. Silence costs nothing: a frame goes out only while the voice gate is
// open, from the frame before the first one over kGateLevel to kHangoverFrames after the last
// one, so a silent or absent microphone sends nothing at all. Sequence numbers count every
// frame captured, sent or not, and go on across a closed microphone by its time: a receiver
// sees each pause in the speech as the time it took.
class VoiceRecorder : public net::NetworkBehaviour {
 public:
  // A frame whose root mean square reaches this opens the gate (about -60 dB full scale: a
  // frame quiet enough to stay under it never lights the speaking ring).
  static constexpr float kGateLevel = 0.001f;
  // Quiet frames still sent after the last loud one (the end of a word, short pauses).
  static constexpr int kHangoverFrames = 15;

  struct Stats {
    uint64_t framesCaptured = 0;
    uint64_t framesSent = 0;
    uint64_t datagramsSent = 0;
    uint64_t bytesSent = 0;
  };

  void SetRecordingEnabled(bool on) { recording_ = on; }
  bool RecordingEnabled() const { return recording_; }
  void SetTransmitEnabled(bool on) { transmit_ = on; }
  bool TransmitEnabled() const { return transmit_; }

  // The microphone is open.
  bool IsRecording() const { return microphone_ && microphone_->IsOpen(); }
  // Frames go out now.
  bool IsCurrentlyTransmitting() const { return transmit_ && IsRecording(); }
  // The level meter: the peak amplitude of the latest capture, 0 while not recording.
  float PeakAmplitude() const { return peak_; }

  // Closes the microphone; it opens again on the next frame while recording is on.
  void RestartRecording();
  // The same, and what was captured but not yet sent is dropped.
  void ResetLocalCapture();

  const Stats& GetStats() const { return stats_; }
  uint16_t NextSequence() const { return sequence_; }

 protected:
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Close();
  bool Open();
  void Gate(std::span<const float> frame);
  void Encode(std::span<const float> frame, uint16_t sequence);
  void SendHeld();
  void Send(uint16_t sequence, std::span<const std::span<const uint8_t>> frames);
  void CloseGate();

  std::unique_ptr<engine::Microphone> microphone_;
  std::unique_ptr<engine::VoiceEncoder> encoder_;
  std::vector<float> pending_;
  bool recording_ = false;
  bool transmit_ = false;
  bool refusedLogged_ = false;
  float peak_ = 0;
  double nextOpenAttempt_ = 0;
  // The sequence number of the next frame captured.
  uint16_t sequence_ = 0;
  // When the microphone last closed (negative: never).
  double closedAt_ = -1;
  bool gateOpen_ = false;
  int quietFrames_ = 0;
  // The frame before the current one, sent first when the gate opens.
  std::vector<float> previous_;
  // An encoded frame waiting for the next one to share its datagram.
  std::vector<uint8_t> held_;
  uint16_t heldSequence_ = 0;
  Stats stats_;
};

}  // namespace game

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/microphone.h"
#include "engine/opus_codec.h"
#include "net/network_behaviour.h"

namespace game {

// The local player's voice recorder: while recording is switched on (and the phone holds the
// microphone permission) the microphone is open and its level is measured; while transmitting
// is switched on as well, every 20 ms frame is encoded and sent to the room as a voice
// datagram carrying the frame's sequence number.
class VoiceRecorder : public net::NetworkBehaviour {
 public:
  struct Stats {
    uint64_t framesCaptured = 0;
    uint64_t framesSent = 0;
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
  void SendFrame(std::span<const float> frame);

  std::unique_ptr<engine::Microphone> microphone_;
  std::unique_ptr<engine::VoiceEncoder> encoder_;
  std::vector<float> pending_;
  bool recording_ = false;
  bool transmit_ = false;
  bool refusedLogged_ = false;
  float peak_ = 0;
  double nextOpenAttempt_ = 0;
  uint16_t sequence_ = 0;
  Stats stats_;
};

}  // namespace game

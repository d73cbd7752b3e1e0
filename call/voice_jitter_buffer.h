#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace game {

// Orders one remote speaker's frames by sequence number and plays them out one 20 ms frame at a
// time, about 60 ms behind arrival: more when arrivals jitter, back down when they settle. A
// missing frame is rebuilt from the next one when that is here, else concealed; a frame that
// comes after its turn is dropped. It never holds more than `capacityFrames`.
// A speaker sends nothing while silent, and its sequence numbers go on counting the frames it
// kept back, so a pause in the speech is a jump ahead that took about as long to arrive.
class VoiceJitterBuffer {
 public:
  static constexpr double kFrameSeconds = 0.02;

  struct Settings {
    int minTargetFrames = 3;
    int maxTargetFrames = 10;
    int capacityFrames = 25;
    // Concealed frames in a row with nothing buffered before playout stops.
    int maxConcealedFrames = 5;
    // A frame further than this from the newest one is out of sequence.
    int sequenceWindowFrames = 50;
    // A stream with no frame for this long starts anew with its next frame.
    double idleResetSeconds = 1.0;
    // A frame further ahead than the window starts the stream anew when the time since the
    // last arrival is that many frames less this.
    double pauseSlackSeconds = 0.2;
  };

  enum class InsertResult { Accepted, Late, Duplicate, OutOfSequence };
  enum class OutKind { Silence, Frame, Recovered, Concealed };
  struct Out {
    OutKind kind = OutKind::Silence;
    // Frame: the frame; Recovered: the next frame, whose correction data rebuilds this one.
    std::span<const uint8_t> data;
  };

  struct Stats {
    uint64_t accepted = 0;
    uint64_t late = 0;
    uint64_t duplicate = 0;
    uint64_t outOfSequence = 0;
    uint64_t overflow = 0;
    uint64_t played = 0;
    uint64_t recovered = 0;
    uint64_t concealed = 0;
    uint64_t skipped = 0;  // dropped to bring the delay back to the target
  };

  VoiceJitterBuffer() = default;
  explicit VoiceJitterBuffer(Settings settings) : settings_(settings) {}

  // `now` in seconds on the receiver's clock. Frames that came in one datagram share its
  // arrival: only the last of them is `timed` (the jitter is measured on it).
  InsertResult Insert(uint16_t sequence, std::span<const uint8_t> frame, double now,
                      bool timed = true);
  // The next 20 ms of playout. The data stays valid until the next call.
  Out Next();
  void Reset();

  int TargetFrames() const;
  int BufferedFrames() const { return static_cast<int>(frames_.size()); }
  bool IsPlaying() const { return playing_; }
  // Mean deviation of the arrival times, in seconds.
  double Jitter() const { return jitter_; }
  const Stats& GetStats() const { return stats_; }
  const Settings& GetSettings() const { return settings_; }

 private:
  void NoteArrival(int64_t sequence, double now);

  Settings settings_;
  std::map<int64_t, std::vector<uint8_t>> frames_;
  std::vector<uint8_t> current_;
  bool started_ = false;
  int64_t newest_ = 0;
  bool playing_ = false;
  int64_t playSequence_ = 0;
  int concealedInRow_ = 0;
  int overTargetPulls_ = 0;
  double lastArrival_ = 0;
  bool haveTransit_ = false;
  double lastTransit_ = 0;
  double jitter_ = 0;
  Stats stats_;
};

}  // namespace game

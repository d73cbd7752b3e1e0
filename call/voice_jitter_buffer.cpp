/*
 * Puts arriving voice frames in order and hands out one result per pull, covering gaps. Insert
 * widens the 16-bit sequence number, refuses strays, late frames and duplicates, and stores the
 * rest in frames_. Next waits for enough delay, then moves playSequence_ on one step per pull. The
 * arrival jitter measured in Insert sets the target that Next uses both to start and to shorten
 * the delay.
 */
#include "call/voice_jitter_buffer.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// Pulls in a row over the target before one frame is skipped.
constexpr int kOverTargetPulls = 25;
}  // namespace

// The statistics survive. newest_ and lastTransit_ need no clearing, as started_ and haveTransit_
// mark them as unset.
void VoiceJitterBuffer::Reset() {
  frames_.clear();
  started_ = false;
  playing_ = false;
  concealedInRow_ = 0;
  overTargetPulls_ = 0;
  haveTransit_ = false;
  jitter_ = 0;
}

// With no jitter this gives 2 frames, with a mean deviation of half a frame 4, before the limits
// apply. The tiny subtraction keeps a rounding error from adding a frame.
int VoiceJitterBuffer::TargetFrames() const {
  // Two frames of slack plus four mean deviations of arrival.
  const double frames = std::ceil((2 * kFrameSeconds + 4 * jitter_) / kFrameSeconds - 1e-9);
  return std::clamp(static_cast<int>(frames), settings_.minTargetFrames,
                    std::max(settings_.minTargetFrames, settings_.maxTargetFrames));
}

void VoiceJitterBuffer::NoteArrival(int64_t sequence, double now) {
  // Sender and receiver need no common clock: a fixed offset cancels out, since only the change
  // between two arrivals counts.
  const double transit = now - static_cast<double>(sequence) * kFrameSeconds;
  if (haveTransit_) jitter_ += (std::abs(transit - lastTransit_) - jitter_) / 16.0;
  haveTransit_ = true;
  lastTransit_ = transit;
}

// Sequence numbers continue across the wrap: with newest_ at 65535, sequence 0 is one step ahead
// and becomes 65536.
VoiceJitterBuffer::InsertResult VoiceJitterBuffer::Insert(uint16_t sequence,
                                                          std::span<const uint8_t> frame,
                                                          double now, bool timed) {
  if (started_ && now - lastArrival_ > settings_.idleResetSeconds) Reset();
  if (!started_) {
    started_ = true;
    newest_ = sequence;
  }
  // The nearest sequence number to the newest one that wraps to `sequence`.
  int64_t s = newest_ + static_cast<int16_t>(
                            static_cast<uint16_t>(sequence - static_cast<uint16_t>(newest_)));
  // A big jump ahead is believed only if about that much time has passed too; otherwise it is
  // counted as out of sequence below.
  if (s - newest_ > settings_.sequenceWindowFrames &&
      now - lastArrival_ >=
          static_cast<double>(s - newest_) * kFrameSeconds - settings_.pauseSlackSeconds) {
    // The end of a pause in the speech.
    Reset();
    started_ = true;
    newest_ = s = sequence;
  }
  if (std::abs(s - newest_) > settings_.sequenceWindowFrames) {
    ++stats_.outOfSequence;
    return InsertResult::OutOfSequence;
  }
  lastArrival_ = now;
  // Before playback starts, an older frame is still welcome and may become the first one played.
  if (playing_ && s < playSequence_) {
    ++stats_.late;
    return InsertResult::Late;
  }
  if (frames_.count(s)) {
    ++stats_.duplicate;
    return InsertResult::Duplicate;
  }
  if (timed) NoteArrival(s, now);
  frames_.emplace(s, std::vector<uint8_t>(frame.begin(), frame.end()));
  newest_ = std::max(newest_, s);
  ++stats_.accepted;
  while (static_cast<int>(frames_.size()) > std::max(1, settings_.capacityFrames)) {
    frames_.erase(frames_.begin());
    ++stats_.overflow;
    // Moves past the dropped frames, so that Next does not spend pulls concealing them. At least
    // one frame remains here.
    if (playing_) playSequence_ = std::max(playSequence_, frames_.begin()->first);
  }
  return InsertResult::Accepted;
}

VoiceJitterBuffer::Out VoiceJitterBuffer::Next() {
  Out out;
  if (!playing_) {
    if (frames_.empty()) return out;
    // Measures the span, not the number held: frames 10 and 13 count as 4.
    if (newest_ - frames_.begin()->first + 1 < TargetFrames()) return out;
    playing_ = true;
    playSequence_ = frames_.begin()->first;
    concealedInRow_ = 0;
    overTargetPulls_ = 0;
  }
  if (auto it = frames_.find(playSequence_); it != frames_.end()) {
    current_ = std::move(it->second);
    frames_.erase(it);
    out = {OutKind::Frame, current_};
    concealedInRow_ = 0;
    ++stats_.played;
  } else if (auto next = frames_.find(playSequence_ + 1); next != frames_.end()) {
    // Copied and left in the buffer, because its own turn is next: with 7 lost, 8 comes out as
    // Recovered and then as Frame.
    current_ = next->second;
    out = {OutKind::Recovered, current_};
    concealedInRow_ = 0;
    ++stats_.recovered;
  } else if (frames_.empty() && ++concealedInRow_ > settings_.maxConcealedFrames) {
    playing_ = false;
    concealedInRow_ = 0;
    return out;
  } else {
    out = {OutKind::Concealed, {}};
    ++stats_.concealed;
  }
  ++playSequence_;
  // Held steadily above the target: skip the oldest frame to bring the delay back.
  if (newest_ - playSequence_ + 1 > TargetFrames() + 1) {
    // The pulls must be consecutive; a single one back within the limit restarts the count.
    if (++overTargetPulls_ >= kOverTargetPulls) {
      overTargetPulls_ = 0;
      frames_.erase(playSequence_);
      ++playSequence_;
      ++stats_.skipped;
    }
  } else {
    overTargetPulls_ = 0;
  }
  return out;
}

}  // namespace game

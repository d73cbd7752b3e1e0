#pragma once

// One client's inputs on the host, by sequence. Every input message carries the client's newest
// input and the few before it (each input goes in two sends, against a lost one); each sequence
// goes in once, in order, and the host takes one per tick, so inputs that arrive together are all
// simulated. Stale and duplicate sequences change nothing. The queue holds at most kCapacity
// waiting inputs; a backlog that never drains below two inputs for kCatchUpTicks ticks is caught
// up down to one, so the delay it adds stays small while a client that sends several inputs at
// once loses none. Where inputs must go, a repeated (held) input goes before a changed one.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "net/network_input.h"

namespace net {

class InputQueue {
 public:
  static constexpr size_t kCapacity = 8;
  static constexpr int kCatchUpTicks = 30;

  // `inputs` newest first: inputs[i] has sequence `newestSeq - i` (callers check that no
  // sequence is below 1). True when `newestSeq` is newer than any seen before.
  bool Add(uint32_t newestSeq, std::span<const std::span<const uint8_t>> inputs);
  // Called once per host tick: the input for this tick into `out`; false (and `out` untouched)
  // when none is waiting.
  bool Next(NetworkInput& out);
  // Inputs waiting.
  size_t Size() const;

 private:
  struct Entry {
    uint32_t seq;
    NetworkInput input;
    bool skipped = false;  // caught up: never handed out, and kept so a repeat cannot return it
  };
  void SkipOne();

  std::deque<Entry> queue_;   // ascending sequences, all past `taken_`
  uint32_t taken_ = 0;        // the last sequence handed out
  uint32_t newest_ = 0;       // the newest sequence seen
  NetworkInput last_;         // the last input handed out
  size_t lowest_ = SIZE_MAX;  // the fewest inputs left waiting after a tick, this window
  int windowTicks_ = 0;
};

}  // namespace net

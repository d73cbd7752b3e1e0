#include "net/input_queue.h"

#include <algorithm>

namespace net {

namespace {

bool SameBytes(const NetworkInput& a, const NetworkInput& b) {
  return std::ranges::equal(a.Bytes(), b.Bytes());
}

}  // namespace

bool InputQueue::Add(uint32_t newestSeq, std::span<const std::span<const uint8_t>> inputs) {
  // Oldest first, so the queue stays in order while it fills.
  for (size_t i = inputs.size(); i-- > 0;) {
    if (i >= newestSeq) continue;
    uint32_t seq = newestSeq - static_cast<uint32_t>(i);
    if (seq <= taken_) continue;
    auto at = std::ranges::lower_bound(queue_, seq, {}, &Entry::seq);
    if (at != queue_.end() && at->seq == seq) continue;
    Entry entry{seq, {}};
    if (!entry.input.SetBytes(inputs[i])) continue;
    queue_.insert(at, entry);
  }
  while (Size() > kCapacity) SkipOne();
  while (queue_.size() > 2 * kCapacity) {
    taken_ = queue_.front().seq;
    queue_.pop_front();
  }
  if (newestSeq <= newest_) return false;
  newest_ = newestSeq;
  return true;
}

size_t InputQueue::Size() const {
  return static_cast<size_t>(std::ranges::count(queue_, false, &Entry::skipped));
}

bool InputQueue::Next(NetworkInput& out) {
  while (!queue_.empty() && queue_.front().skipped) {
    taken_ = queue_.front().seq;
    queue_.pop_front();
  }
  bool got = !queue_.empty();
  if (got) {
    taken_ = queue_.front().seq;
    last_ = queue_.front().input;
    queue_.pop_front();
    out = last_;
  }
  lowest_ = std::min(lowest_, Size());
  if (++windowTicks_ >= kCatchUpTicks) {
    for (size_t i = 1; i < lowest_; ++i) SkipOne();
    lowest_ = SIZE_MAX;
    windowTicks_ = 0;
  }
  return got;
}

// Skips one waiting input, preferring one that repeats the input before it (a held state, not a
// change), so that a press survives wherever it can.
void InputQueue::SkipOne() {
  const NetworkInput* before = &last_;
  Entry* oldest = nullptr;
  for (Entry& entry : queue_) {
    if (entry.skipped) continue;
    if (SameBytes(entry.input, *before)) {
      entry.skipped = true;
      return;
    }
    if (!oldest) oldest = &entry;
    before = &entry.input;
  }
  if (oldest) oldest->skipped = true;
}

}  // namespace net

#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace engine {

// Seeded generator with a defined range reduction, so a seeded sequence is
// the same on every peer: xoshiro256** seeded through splitmix64.
class Random {
 public:
  explicit Random(uint64_t seed);
  // A seed drawn from the operating system.
  static uint64_t OsSeed();

  // Restarts the sequence of `seed`.
  void SetSeed(uint64_t seed);

  uint64_t NextUInt64();
  // The upper half of NextUInt64.
  uint32_t NextUInt32();
  // Uniform in [0, 1], both ends included: k / (2^24 - 1) for a 24-bit k.
  float Value();
  // Uniform integer in [minInclusive, maxExclusive), unbiased (multiply-shift with rejection).
  // max <= min gives min without drawing.
  int Range(int minInclusive, int maxExclusive);
  // Uniform in [minInclusive, maxInclusive] in float arithmetic: min + (max - min) * Value(),
  // kept within the bounds. Reversed bounds work the same way; equal bounds or a NaN bound
  // give min without drawing.
  float Range(float minInclusive, float maxInclusive);

  // Fisher-Yates: for n from the count down to 2, swaps entry n - 1 with entry Range(0, n).
  template <class T>
  void Shuffle(std::span<T> items) {
    for (size_t n = items.size(); n >= 2; --n) {
      size_t k = static_cast<size_t>(Range(0, static_cast<int>(n)));
      using std::swap;
      swap(items[k], items[n - 1]);
    }
  }
  template <class T>
  void Shuffle(std::vector<T>& items) {
    Shuffle(std::span<T>(items));
  }

 private:
  uint64_t s_[4];
};

}  // namespace engine

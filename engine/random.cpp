/*
 * Produces a repeatable sequence from a 64-bit seed: SetSeed expands it into four state words,
 * NextUInt64 steps them, and the other draws use its upper bits. Peers stay in step only if they
 * make the same draws in the same order, since each one advances the shared state.
 */
#include "engine/random.h"

#include <sys/random.h>

#include <chrono>
#include <cmath>
#include <random>

namespace engine {

namespace {

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(uint64_t seed) {
  SetSeed(seed);
}

uint64_t Random::OsSeed() {
  uint64_t seed = 0;
  // A failed or short read falls through to random_device, which may throw.
  if (getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) return seed;
  try {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
  }
  // Last resort: the clock and an address, mixed.
  uint64_t state =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
      reinterpret_cast<uintptr_t>(&seed);
  return SplitMix64(state);
}

void Random::SetSeed(uint64_t seed) {
  uint64_t state = seed;
  // The mixer gives distinct outputs for these four successive states, so even seed 0 cannot
  // produce the all-zero state, which xoshiro would never leave.
  for (uint64_t& s : s_) s = SplitMix64(state);
}

uint64_t Random::NextUInt64() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

uint32_t Random::NextUInt32() {
  return static_cast<uint32_t>(NextUInt64() >> 32);
}

float Random::Value() {
  // 24 bits fit a float exactly, and the largest, 16777215, gives exactly 1.
  return static_cast<float>(NextUInt32() >> 8) / 16777215.0f;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Subtracted in 64 bits because the full int range spans 4294967295, too much for int.
  const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  uint64_t m = static_cast<uint64_t>(NextUInt32()) * span;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span. For span 6 it is 4, so redrawing lows 0 to 3 leaves each result
    // exactly 715827882 draws.
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextUInt32()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32));
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (minInclusive == maxInclusive || std::isnan(minInclusive) || std::isnan(maxInclusive))
    return minInclusive;
  const float t = Value();
  const float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
  const float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
  float v = minInclusive + (maxInclusive - minInclusive) * t;
  if (!std::isfinite(v)) v = minInclusive * (1.0f - t) + maxInclusive * t;  // span overflowed
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

}  // namespace engine

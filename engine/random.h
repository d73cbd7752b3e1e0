#pragma once

#include <cstdint>

namespace engine {

// Seeded generator with a defined range reduction, so a seeded sequence is
// the same on every peer.
class Random {
 public:
  explicit Random(uint64_t seed);
  // A seed drawn from the operating system.
  static uint64_t OsSeed();
};

}  // namespace engine

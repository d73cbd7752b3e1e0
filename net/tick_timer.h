#pragma once

#include <cstdint>
#include <optional>

#include "net/net_codec.h"

namespace net {

class NetworkRunner;

// Counts the runner's ticks: it expires on simulation ticks, so it runs on while the game is
// paused. On a client it counts the host's ticks as they arrive. A default timer is not running.
struct TickTimer {
  int32_t targetTick = 0;

  static TickTimer None() { return {}; }
  static TickTimer CreateFromSeconds(const NetworkRunner& runner, float seconds);
  static TickTimer CreateFromTicks(const NetworkRunner& runner, int ticks);

  bool IsRunning() const { return targetTick > 0; }
  bool Expired(const NetworkRunner& runner) const;
  bool ExpiredOrNotRunning(const NetworkRunner& runner) const;
  // Seconds or ticks left (0 once expired); none while not running.
  std::optional<float> RemainingTime(const NetworkRunner& runner) const;
  std::optional<int> RemainingTicks(const NetworkRunner& runner) const;

  bool operator==(const TickTimer&) const = default;
};

template <>
struct NetCodec<TickTimer> {
  static void Write(WireWriter& w, const TickTimer& t) { w.VarI(t.targetTick); }
  static bool Read(WireReader& r, TickTimer& t) { return r.VarI32(t.targetTick); }
};

}  // namespace net

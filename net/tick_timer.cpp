/*
 * Stores a deadline as an absolute tick and compares it with the runner's current tick, so a timer
 * needs no updating. A target of 0 means not running, which the queries test first.
 */
#include "net/tick_timer.h"

#include <algorithm>
#include <cmath>

#include "net/network_runner.h"

namespace net {

TickTimer TickTimer::CreateFromSeconds(const NetworkRunner& runner, float seconds) {
  // The small subtraction keeps float noise from adding a tick: 0.1f s at 60 ticks a second gives
  // 6.00000009, which would round up to 7.
  double ticks = std::ceil(static_cast<double>(seconds) * runner.TickRate() - 1e-4);
  return CreateFromTicks(runner, static_cast<int>(std::max(0.0, ticks)));
}

TickTimer TickTimer::CreateFromTicks(const NetworkRunner& runner, int ticks) {
  TickTimer t;
  // At least 1, since a target of 0 would read as not running.
  t.targetTick = std::max(1, runner.Tick() + std::max(0, ticks));
  return t;
}

bool TickTimer::Expired(const NetworkRunner& runner) const {
  return IsRunning() && runner.Tick() >= targetTick;
}

bool TickTimer::ExpiredOrNotRunning(const NetworkRunner& runner) const {
  return !IsRunning() || Expired(runner);
}

std::optional<int> TickTimer::RemainingTicks(const NetworkRunner& runner) const {
  if (!IsRunning()) return std::nullopt;
  return std::max(0, targetTick - runner.Tick());
}

std::optional<float> TickTimer::RemainingTime(const NetworkRunner& runner) const {
  auto ticks = RemainingTicks(runner);
  if (!ticks) return std::nullopt;
  return static_cast<float>(*ticks) * runner.DeltaTime();
}

}  // namespace net

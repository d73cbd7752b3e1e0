#pragma once

#include <cstdint>

#include "engine/component.h"

namespace net {

class NetworkRunner;

// A client's clock of the host's ticks for drawing: it runs a few ticks behind the newest tick
// that arrived, by as much as the arrivals jitter, so poses can be interpolated between two
// ticks that are both in hand. Lives on the runner's object, one per runner.
class TickClock : public engine::Component {
 public:
  static TickClock& Of(NetworkRunner& runner);

  // A host tick arrived at `now` (seconds of real time).
  void Observe(int32_t tick, double now);
  // The (fractional) tick to draw at `now`; never past the newest tick.
  double RenderTick(double now);
  double DelayTicks() const { return delay_; }
  int32_t NewestTick() const { return newest_; }

  static constexpr double kMinDelayTicks = 2;
  static constexpr double kMaxDelayTicks = 12;

 private:
  int32_t newest_ = -1;
  double newestAt_ = 0;
  double render_ = 0;
  double lastNow_ = 0;
  double jitter_ = 0;
  double delay_ = kMinDelayTicks;
  bool started_ = false;
};

}  // namespace net

/*
 * Turns unevenly arriving host ticks into a smooth drawing position. Each newer tick updates the
 * jitter estimate and nudges the position towards the newest tick minus the delay; between
 * arrivals RenderTick moves it on with real time.
 */
#include "net/tick_clock.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "net/network_runner.h"

namespace net {

TickClock& TickClock::Of(NetworkRunner& runner) {
  engine::SceneObject& o = runner.GetObject();
  if (auto* c = o.GetComponent<TickClock>()) return *c;
  return o.AddComponent<TickClock>();
}

void TickClock::Observe(int32_t tick, double now) {
  if (tick <= newest_) return;
  const double rate = NetworkRunner::kTickRate;
  if (started_) {
    // How late this tick came against the steady rate from the previous one.
    const double expected = newestAt_ + (tick - newest_) / rate;
    const double late = std::abs(now - expected) * rate;
    jitter_ += (std::min(late, kMaxDelayTicks) - jitter_) * 0.05;
    // An early tick raises jitter_ like a late one. At a jitter of 1.5 ticks the delay is 2 + 2 *
    // 1.5 = 5.
    delay_ = std::clamp(kMinDelayTicks + 2 * jitter_, kMinDelayTicks, kMaxDelayTicks);
  }
  newest_ = tick;
  newestAt_ = now;
  const double target = tick - delay_;
  // Brings render_ up to `now` first; otherwise the time since the last draw would look like drift
  // from the target.
  if (started_) RenderTick(now);
  if (!started_ || std::abs(target - render_) > kMaxDelayTicks * 2) {
    render_ = target;
    lastNow_ = now;
    started_ = true;
  } else {
    // Drift towards the target without jumps.
    render_ += (target - render_) * 0.05;
  }
}

double TickClock::RenderTick(double now) {
  if (!started_) return newest_;
  if (now > lastNow_) {
    render_ += (now - lastNow_) * NetworkRunner::kTickRate;
    lastNow_ = now;
  }
  render_ = std::min(render_, static_cast<double>(newest_));
  return render_;
}

}  // namespace net

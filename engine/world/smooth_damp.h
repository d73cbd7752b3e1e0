#pragma once

#include <glm/glm.hpp>

namespace engine {

// A critically damped follow: moves `current` towards `target` so it arrives in about
// `smoothTime` seconds without overshoot, keeping its speed in `velocity`.
template <class V>
V SmoothDamp(const V& current, const V& target, V& velocity, float smoothTime, float dt) {
  smoothTime = smoothTime > 1e-4f ? smoothTime : 1e-4f;
  if (dt <= 0) return current;
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const V change = current - target;
  const V temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  V out = target + (change + temp) * e;
  // No overshoot past the target.
  if (glm::dot(target - current, out - target) > 0) {
    out = target;
    velocity = (out - target) / dt;
  }
  return out;
}

}  // namespace engine

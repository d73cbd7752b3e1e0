/*
 * Turns normalised time into eased progress, by fixed formulas or by a keyframed curve. The short
 * EvaluateEase picks default parameters and hands over to the long one, which computes one formula
 * per ease and keeps no state. AnimationCurve keeps its keys sorted by time, because Evaluate
 * finds the segment around a time by binary search. AsEase wraps a copy of the curve as a function
 * with the same 0..1 input.
 */
#include "engine/tween_ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;

// Four parabolas of equal steepness, each shifted to its own lowest point and raised so that
// neighbours meet at 1. At t = 2/d the second gives 0.25 + 0.75 = 1, and at t = 1 the last gives
// 0.015625 + 0.984375 = 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Phase shift of an elastic ease for an amplitude (raised to 1 when below) and period.
float ElasticShift(float& amplitude, float period) {
  // Raised through the reference because the caller multiplies by it afterwards. Below 1, asin
  // would get an argument above 1 and return NaN; period / 4 is the result for exactly 1.
  if (amplitude < 1) {
    amplitude = 1;
    return period / 4;
  }
  // Amplitude 2 with period 0.3 gives asin(0.5) = pi/6, so a shift of 0.025.
  return period / kTwoPi * std::asin(1 / amplitude);
}

}  // namespace

float EvaluateEase(Ease ease, float t) {
  return EvaluateEase(
      ease, t,
      ease == Ease::InElastic || ease == Ease::OutElastic || ease == Ease::InOutElastic
          ? kDefaultElasticAmplitude
          : kDefaultOvershoot,
      kDefaultElasticPeriod);
}

float EvaluateEase(Ease ease, float t, float overshootOrAmplitude, float period) {
  const float s = overshootOrAmplitude;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return -t * (t - 2);
    case Ease::InOutQuad:
      // The halves meet at t = 0.5, where both give 0.5.
      return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      float u = 2 * t - 2;
      return u * u * u / 2 + 1;
    }
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart: {
      float u = t - 1;
      return 1 - u * u * u * u;
    }
    case Ease::InOutQuart: {
      if (t < 0.5f) return 8 * t * t * t * t;
      float u = t - 1;
      return 1 - 8 * u * u * u * u;
    }
    case Ease::InSine:
      return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InExpo:
      // The power is still about 0.001 at t = 0, so the start is set to exactly 0. OutExpo does
      // the same for its end.
      return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo:
      return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      // The max keeps the root real when t lies slightly outside 0..1; a negative argument would
      // give NaN.
      return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
    case Ease::OutCirc: {
      float u = t - 1;
      return std::sqrt(std::max(0.0f, 1 - u * u));
    }
    case Ease::InOutCirc: {
      if (t < 0.5f) return (1 - std::sqrt(std::max(0.0f, 1 - 4 * t * t))) / 2;
      float u = 2 * t - 2;
      return (std::sqrt(std::max(0.0f, 1 - u * u)) + 1) / 2;
    }
    case Ease::InBack:
      // Negative until t = s / (s + 1): with the default overshoot it is about -0.088 at t = 0.5.
      return t * t * ((s + 1) * t - s);
    case Ease::OutBack: {
      float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case Ease::InOutBack: {
      // Both halves must use the same scaled overshoot to stay mirror images that meet at 0.5.
      const float s2 = s * 1.525f;
      if (t < 0.5f) {
        float u = 2 * t;
        return u * u * ((s2 + 1) * u - s2) / 2;
      }
      float u = 2 * t - 2;
      return (u * u * ((s2 + 1) * u + s2) + 2) / 2;
    }
    case Ease::InElastic: {
      // The decaying wave only comes close to 0 here, so the ends are set exactly.
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      float a = s;
      float shift = ElasticShift(a, period);
      float u = t - 1;
      return -(a * std::pow(2.0f, 10 * u) * std::sin((u - shift) * kTwoPi / period));
    }
    case Ease::OutElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      float a = s;
      float shift = ElasticShift(a, period);
      return a * std::pow(2.0f, -10 * t) * std::sin((t - shift) * kTwoPi / period) + 1;
    }
    case Ease::InOutElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      float p = period * 1.5f;
      float a = s;
      // Takes the stretched period p, as the wave below does; with a different one the halves
      // would not meet at 0.5.
      float shift = ElasticShift(a, p);
      float u = 2 * t - 1;
      float wave = std::sin((u - shift) * kTwoPi / p);
      if (u < 0) return -0.5f * a * std::pow(2.0f, 10 * u) * wave;
      return 0.5f * a * std::pow(2.0f, -10 * u) * wave + 1;
    }
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      // Each half is a bounce at half size: the first mirrored, the second raised by 0.5.
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : OutBounce(2 * t - 1) / 2 + 0.5f;
  }
  return t;
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // Stable, so keys with equal times keep their given order, which decides the value on each side
  // of a jump.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two keys at the same time get slope 0 instead of a division by zero.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

int AnimationCurve::AddKey(Keyframe key) {
  // Inserts after keys with the same time, matching the order the constructor keeps.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                             [](float time, const Keyframe& k) { return time < k.time; });
  it = keys_.insert(it, key);
  return static_cast<int>(it - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // With time strictly between the first and last key, next is neither begin nor end, so next - 1
  // is valid. For keys at 0, 1, 1, 2, time 1 selects the segment from the later key at 1.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  const float s = (time - a.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs 0..1, hence the factor span. EaseInOut(0, 0,
  // 2, 10) at time 0.5 has s = 0.25 and h01 = 0.15625, giving 1.5625.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

EaseFunction AnimationCurve::AsEase() const {
  const float length = keys_.empty() ? 1 : keys_.back().time;
  // Captures a copy, so the ease outlives the curve and does not see keys added later.
  return [curve = *this, length](float t) { return curve.Evaluate(t * length); };
}

}  // namespace engine

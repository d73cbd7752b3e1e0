#pragma once

#include <functional>
#include <vector>

namespace engine {

// Easing curves: map normalised time 0..1 to progress (0 at 0, 1 at 1; some overshoot).
enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// A custom ease: progress for a normalised time.
using EaseFunction = std::function<float(float)>;

inline constexpr float kDefaultOvershoot = 1.70158f;
inline constexpr float kDefaultElasticAmplitude = 1.0f;
inline constexpr float kDefaultElasticPeriod = 0.3f;

// Back eases use the default overshoot, elastic ones the default amplitude and period.
float EvaluateEase(Ease ease, float t);
// `overshootOrAmplitude` is the overshoot of Back eases and the amplitude of elastic ones
// (below 1 counts as 1); `period` is the elastic period.
float EvaluateEase(Ease ease, float t, float overshootOrAmplitude, float period);

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key
  float outTangent = 0;  // slope leaving the key
};

// A keyframed curve with cubic Hermite segments. Outside its keys it holds the first or
// last value; an infinite tangent makes a step. Used as an ease over its key time span.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line between two keys.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat tangents at both ends (smooth start and stop).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  // Keeps the keys sorted by time; returns the index of the new key.
  int AddKey(Keyframe key);
  const std::vector<Keyframe>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }

  // 0 with no keys.
  float Evaluate(float time) const;

  // An ease that maps 0..1 onto the curve from time 0 to its last key's time.
  EaseFunction AsEase() const;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine

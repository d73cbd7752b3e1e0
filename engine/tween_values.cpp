// Value tweens: plain, punch, shake and jump.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/log.h"
#include "engine/tween_core.h"

namespace engine::detail {

namespace {

// Blends from a to b. Overshooting eases pass an e outside 0..1, which carries the result beyond
// the two ends.
template <class T>
T Mix(const T& a, const T& b, float e) {
  if constexpr (std::is_same_v<T, int>) {
    // Computed in double, because the difference of two ints can overflow int and a float cannot
    // hold every int. From 0 to 5 at e = 0.5 gives 2.5, which rounds to 2.
    const double v = static_cast<double>(a) + (static_cast<double>(b) - a) * e;
    return static_cast<int>(std::nearbyint(v));  // halves to even
  } else if constexpr (std::is_same_v<T, glm::quat>) {
    // Takes the shorter arc between the two rotations.
    return glm::slerp(a, b, e);
  } else {
    return a + (b - a) * e;
  }
}

// Applies a relative value. For quaternions the order matters: b turns within the frame of a.
template <class T>
T Add(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, glm::quat>)
    return a * b;
  else
    return a + b;
}

// The neutral value: the identity rotation for quaternions (w comes first), zero otherwise.
template <class T>
T DefaultValue() {
  if constexpr (std::is_same_v<T, glm::quat>)
    return glm::quat(1, 0, 0, 0);
  else
    return T(0);
}

// Accepts the exact type, or converts between int and float; any other mismatch gives nullopt,
// which SetFrom turns into a refusal. A float 2.5 for an int tween becomes 2.
template <class T>
std::optional<T> FromVariant(const TweenValue& value) {
  if (auto* v = std::get_if<T>(&value)) return *v;
  if constexpr (std::is_same_v<T, float>)
    if (auto* i = std::get_if<int>(&value)) return static_cast<float>(*i);
  if constexpr (std::is_same_v<T, int>)
    if (auto* f = std::get_if<float>(&value)) return static_cast<int>(std::nearbyint(*f));
  return std::nullopt;
}

// Moves a value between two ends through a getter and a setter. SetFrom only records where the
// start comes from, Startup fixes start_ and end_, and each Render writes what Compute returns.
// Subclasses change the path by overriding Compute.
template <TweenableValue T>
class ValueTween : public TweenCore {
 public:
  ValueTween(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration)
      : getter_(std::move(getter)), setter_(std::move(setter)), param_(endValue) {
    this->duration = duration;
  }

  bool SetFrom(const std::optional<TweenValue>& value) override {
    // Startup has already fixed both ends, so a new start would have no effect.
    if (started) {
      LogWarning("Tween: From() refused, the tween already started");
      return false;
    }
    if (!value) {
      // Must be read before the Set below overwrites it, as it becomes the end value. With a
      // current value of 5 and a relative param_ of 10, the value jumps to 15 and later plays back
      // to 5.
      current_ = Get();
      fromMode_ = FromMode::Swap;
      Set(relative ? Add(current_, param_) : param_);
      return true;
    }
    auto v = FromVariant<T>(*value);
    if (!v) {
      LogWarning("Tween: From() refused, the value type does not match the tween");
      return false;
    }
    fromValue_ = *v;
    fromMode_ = FromMode::Value;
    // Shows the start value at once, even if a delay still has to pass.
    Set(fromValue_);
    return true;
  }

 protected:
  // Without From, the start is read only now, so changes made during the delay count. With a From
  // value of 2 and a relative param_ of 3, the tween runs from 2 to 5.
  void Startup() override {
    switch (fromMode_) {
      case FromMode::None:
        start_ = Get();
        end_ = relative ? Add(start_, param_) : param_;
        break;
      case FromMode::Swap:
        start_ = relative ? Add(current_, param_) : param_;
        end_ = current_;
        break;
      case FromMode::Value:
        start_ = fromValue_;
        end_ = relative ? Add(fromValue_, param_) : param_;
        break;
    }
  }

  void Render(double, double to, bool) override {
    // The value depends only on `to`, so the direction and jump arguments are ignored. A zero
    // duration goes straight to the end instead of dividing by zero.
    const double t = duration > 0 ? std::clamp(to / duration, 0.0, 1.0) : 1.0;
    Set(Compute(static_cast<float>(t)));
  }

  // Takes the raw fraction of the loop, not the eased one, so overrides can decide where the ease
  // applies.
  virtual T Compute(float t) const { return Mix(start_, end_, EaseAt(t)); }

  T Get() const { return getter_ ? getter_() : DefaultValue<T>(); }
  void Set(const T& v) {
    if (setter_) setter_(v);
  }

  T start_ = DefaultValue<T>();
  T end_ = DefaultValue<T>();

 private:
  enum class FromMode { None, Swap, Value };
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  // The end value, or the offset from the start when relative is set.
  T param_;
  FromMode fromMode_ = FromMode::None;
  T fromValue_ = DefaultValue<T>();
  // What the getter returned in SetFrom without a value; the tween ends here.
  T current_ = DefaultValue<T>();
};

// Offsets from the start value through waypoints; the last waypoint is 0, so it ends where
// it started. The ease shapes every segment.
template <OffsetValue T>
class OffsetTween : public ValueTween<T> {
 public:
  // points and ends run in parallel and must have the same length, with ends ascending to 1.
  OffsetTween(std::function<T()> getter, std::function<void(T)> setter, float duration,
              std::vector<T> points, std::vector<float> ends)
      : ValueTween<T>(std::move(getter), std::move(setter), T(0.0f), duration),
        points_(std::move(points)),
        ends_(std::move(ends)) {}

  bool SetFrom(const std::optional<TweenValue>&) override {
    LogWarning("Tween: From() does not apply to punch and shake tweens");
    return false;
  }

 protected:
  // Offsets are added to this value, so it must be read before the first Compute.
  void Startup() override {
    this->start_ = this->Get();
    this->end_ = this->start_;
  }

  T Compute(float t) const override {
    // Returns the start value itself at the end, free of rounding from the offsets.
    if (points_.empty() || t >= 1) return this->start_;
    // Finds the first segment that ends at or after t, stopping at the last. With points p, 0 and
    // ends 1/3, 1, t = 0.5 falls in the second segment at s = 0.25; a linear ease then gives start
    // + 0.75 p.
    size_t k = 0;
    while (k + 1 < ends_.size() && t > ends_[k]) ++k;
    const float begin = k == 0 ? 0.0f : ends_[k - 1];
    const float span = ends_[k] - begin;
    const float s = span > 0 ? std::clamp((t - begin) / span, 0.0f, 1.0f) : 1.0f;
    // The first segment sets out from a zero offset, the others from the previous waypoint.
    const T a = k == 0 ? T(0.0f) : points_[k - 1];
    return this->start_ + (a + (points_[k] - a) * this->EaseAt(s));
  }

 private:
  std::vector<T> points_;
  std::vector<float> ends_;  // normalised end time of each segment
};

// Travels from start to end with the ease, while the height follows unscaled time; the hops
// therefore last equally long whatever the ease.
template <JumpValue T>
class JumpTween : public ValueTween<T> {
 public:
  JumpTween(std::function<T()> getter, std::function<void(T)> setter, T endValue, float power,
            int jumps, float duration)
      : ValueTween<T>(std::move(getter), std::move(setter), endValue, duration),
        power_(power),
        jumps_(std::max(1, jumps)) {}

 protected:
  T Compute(float t) const override {
    T v = Mix(this->start_, this->end_, this->EaseAt(t));
    // One parabola per hop, evenly spaced in time.
    const float phase = t * static_cast<float>(jumps_);
    const float s = t >= 1 ? 0.0f : phase - std::floor(phase);
    // 4 * s * (1 - s) is 0 at both ends of a hop and 1 in the middle, so power_ is the peak
    // height. With two jumps, t = 0.25 gives s = 0.5, the top of the first.
    v.y += power_ * 4 * s * (1 - s);
    return v;
  }

 private:
  float power_;
  int jumps_;
};

// vibrato is per second: 10 over 0.5 seconds gives 5 segments. The minimum of 2 keeps the n - 1
// divisors of MakePunch and MakeShake above zero, and the cap bounds the size of their lists.
int SegmentCount(int vibrato, float duration) {
  const float n = static_cast<float>(std::max(vibrato, 0)) * std::max(duration, 0.0f);
  return std::max(2, static_cast<int>(std::min(n, 10000.0f)));
}

// Deterministic generator for shakes.
struct ShakeRandom {
  uint64_t state;
  // Steps the state by a fixed odd amount, wrapping at 64 bits, and returns a scrambled copy. The
  // same seed gives the same series.
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Range(float lo, float hi) {
    // The top 24 bits fit a float exactly; dividing by 2^24 makes them a fraction from 0 up to but
    // not including 1.
    return lo + (hi - lo) * (static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f));
  }
};

}  // namespace

template <TweenableValue T>
std::shared_ptr<TweenCore> MakeValueTween(std::function<T()> getter, std::function<void(T)> setter,
                                          T endValue, float duration) {
  return std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), endValue, duration);
}

// Swings alternate between the punch direction and its opposite, shrinking to 0. For n = 4 the
// points are punch times 1, -2/3 elasticity, 1/3 and 0, and the ends are 0.1, 0.3, 0.6 and 1.
template <OffsetValue T>
std::shared_ptr<TweenCore> MakePunch(std::function<T()> getter, std::function<void(T)> setter,
                                     T punch, float duration, int vibrato, float elasticity) {
  const int n = SegmentCount(vibrato, duration);
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  std::vector<T> points;
  std::vector<float> ends;
  float weights = 0;
  for (int i = 1; i <= n; ++i) {
    if (i == n) {
      points.push_back(T(0.0f));
    } else {
      const float amp = 1 - static_cast<float>(i - 1) / static_cast<float>(n - 1);
      // With elasticity 0 the even points are zero, so the value returns to the start without
      // crossing to the other side.
      points.push_back(i % 2 == 1 ? punch * amp : punch * (-elasticity * amp));
    }
    // Later swings take longer, as a spring settling.
    weights += static_cast<float>(i);
    ends.push_back(weights);
  }
  // Turns the running sums into fractions of the duration; the last sum is the total.
  for (float& e : ends) e /= weights;
  ends.back() = 1;
  return std::make_shared<OffsetTween<T>>(std::move(getter), std::move(setter), duration,
                                          std::move(points), std::move(ends));
}

// All waypoints are drawn here, before the tween plays, so one seed gives one fixed path and each
// loop repeats it.
template <OffsetValue T>
std::shared_ptr<TweenCore> MakeShake(std::function<T()> getter, std::function<void(T)> setter,
                                     float duration, T strength, int vibrato, float randomness,
                                     bool fadeOut, uint64_t seed) {
  constexpr float kDeg = std::numbers::pi_v<float> / 180;
  const int n = SegmentCount(vibrato, duration);
  randomness = std::clamp(randomness, 0.0f, 180.0f);
  ShakeRandom random{seed};
  std::vector<T> points;
  std::vector<float> ends;
  float angle = 0;
  float lift = 0;
  for (int i = 1; i <= n; ++i) {
    // Segments are equally long, unlike those of a punch.
    ends.push_back(static_cast<float>(i) / static_cast<float>(n));
    if (i == n) {
      points.push_back(T(0.0f));
      break;
    }
    if (i == 1) {
      angle = random.Range(0, 360);
      lift = random.Range(-90, 90);
    } else {
      // Roughly the opposite way each time.
      angle = angle - 180 + random.Range(-randomness, randomness);
      // Flips up and down with half the spread of the angle: a lift of 40 and a draw of 20 give
      // -30.
      lift = std::clamp(-lift + random.Range(-randomness, randomness) / 2, -90.0f, 90.0f);
    }
    // With fadeOut and n = 5, the four swings have magnitudes 1, 0.75, 0.5 and 0.25.
    const float magnitude = fadeOut ? static_cast<float>(n - i) / static_cast<float>(n - 1) : 1.0f;
    if constexpr (std::is_same_v<T, float>) {
      points.push_back(strength * magnitude * std::cos(angle * kDeg));
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
      points.push_back(strength * magnitude *
                       glm::vec2(std::cos(angle * kDeg), std::sin(angle * kDeg)));
    } else {
      // The sine of lift drives z apart from x and y, so each axis stays within its own strength,
      // though the whole vector can be longer than in the flat case.
      points.push_back(
          strength * magnitude *
          glm::vec3(std::cos(angle * kDeg), std::sin(angle * kDeg), std::sin(lift * kDeg)));
    }
  }
  ends.back() = 1;
  return std::make_shared<OffsetTween<T>>(std::move(getter), std::move(setter), duration,
                                          std::move(points), std::move(ends));
}

template <JumpValue T>
std::shared_ptr<TweenCore> MakeJump(std::function<T()> getter, std::function<void(T)> setter,
                                    T endValue, float jumpPower, int numJumps, float duration) {
  return std::make_shared<JumpTween<T>>(std::move(getter), std::move(setter), endValue, jumpPower,
                                        numJumps, duration);
}

// The header only declares the templates, so each usable type must be instantiated here; a type
// missing from these lists fails to link.
#define PARTY_VALUE_TWEEN(T)                                                \
  template std::shared_ptr<TweenCore> MakeValueTween<T>(std::function<T()>, \
                                                        std::function<void(T)>, T, float);
PARTY_VALUE_TWEEN(float)
PARTY_VALUE_TWEEN(int)
PARTY_VALUE_TWEEN(glm::vec2)
PARTY_VALUE_TWEEN(glm::vec3)
PARTY_VALUE_TWEEN(glm::vec4)
PARTY_VALUE_TWEEN(glm::quat)
#undef PARTY_VALUE_TWEEN

#define PARTY_OFFSET_TWEEN(T)                                                                     \
  template std::shared_ptr<TweenCore> MakePunch<T>(std::function<T()>, std::function<void(T)>, T, \
                                                   float, int, float);                            \
  template std::shared_ptr<TweenCore> MakeShake<T>(std::function<T()>, std::function<void(T)>,    \
                                                   float, T, int, float, bool, uint64_t);
PARTY_OFFSET_TWEEN(float)
PARTY_OFFSET_TWEEN(glm::vec2)
PARTY_OFFSET_TWEEN(glm::vec3)
#undef PARTY_OFFSET_TWEEN

template std::shared_ptr<TweenCore> MakeJump<glm::vec2>(std::function<glm::vec2()>,
                                                        std::function<void(glm::vec2)>, glm::vec2,
                                                        float, int, float);
// Jumps exist only for vectors with a y component, which JumpTween raises.
template std::shared_ptr<TweenCore> MakeJump<glm::vec3>(std::function<glm::vec3()>,
                                                        std::function<void(glm::vec3)>, glm::vec3,
                                                        float, int, float);

}  // namespace engine::detail

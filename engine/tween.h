#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/tween_ease.h"

namespace engine {

enum class LoopType {
  Restart,  // every loop runs from the start value again
  Yoyo,     // every other loop runs backwards
};

// Values a tween can drive. Colours are vec4; quaternions interpolate by slerp.
using TweenValue = std::variant<float, int, glm::vec2, glm::vec3, glm::vec4, glm::quat>;

template <class T>
concept TweenableValue =
    std::same_as<T, float> || std::same_as<T, int> || std::same_as<T, glm::vec2> ||
    std::same_as<T, glm::vec3> || std::same_as<T, glm::vec4> || std::same_as<T, glm::quat>;

// Values that can be punched or shaken.
template <class T>
concept OffsetValue =
    std::same_as<T, float> || std::same_as<T, glm::vec2> || std::same_as<T, glm::vec3>;

// Values that can jump (y is up).
template <class T>
concept JumpValue = std::same_as<T, glm::vec2> || std::same_as<T, glm::vec3>;

namespace detail {
class TweenCore;
}

class Tween;
class Sequence;
class TweenManager;

// Options and control shared by tweens and sequences. A handle: copies refer to the same
// tween, an empty handle ignores every call. Setters chain.
template <class Self>
class TweenOptions {
 public:
  // Tweens default to OutQuad, sequences to Linear.
  Self& SetEase(Ease ease);
  // Overshoot for Back eases, amplitude and period for elastic ones.
  Self& SetEase(Ease ease, float overshootOrAmplitude, float period = kDefaultElasticPeriod);
  Self& SetEase(EaseFunction ease);
  Self& SetEase(const AnimationCurve& curve);
  // Waits this long before starting (only once, not per loop). In a sequence the delay
  // is added to the insert position, so set it before appending.
  Self& SetDelay(float seconds);
  Self& SetId(std::string id);
  Self& SetTarget(const void* target);
  // true: runs on unscaled (real) time.
  Self& SetUpdate(bool unscaled);
  // The end value is added to the start value.
  Self& SetRelative(bool relative = true);
  // -1 loops forever (once inside a sequence).
  Self& SetLoops(int loops, LoopType type = LoopType::Restart);

  Self& OnStart(std::function<void()> fn);
  Self& OnUpdate(std::function<void()> fn);
  // After every loop.
  Self& OnStepComplete(std::function<void()> fn);
  Self& OnComplete(std::function<void()> fn);
  // When killed, completed or not.
  Self& OnKill(std::function<void()> fn);

  Self& Pause();
  Self& Play();
  // Stops the tween; with `complete` it first jumps to the end and calls OnComplete.
  void Kill(bool complete = false);
  // Jumps to the end, calls OnComplete and kills the tween.
  void Complete();

  // Not killed yet (auto-kill happens on completion).
  bool IsActive() const;
  // Active, not paused and not complete.
  bool IsPlaying() const;
  bool IsComplete() const;
  // Without the delay; -1 with infinite loops.
  float Duration(bool includeLoops = true) const;
  // Time played since the delay ended.
  float Elapsed() const;
  std::string Id() const;
  const void* Target() const;

  explicit operator bool() const { return core_ != nullptr; }
  bool operator==(const TweenOptions& other) const { return core_ == other.core_; }

 protected:
  friend class Tween;
  friend class Sequence;
  friend class TweenManager;
  TweenOptions() = default;
  explicit TweenOptions(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  std::shared_ptr<detail::TweenCore> core_;
};

class Tween : public TweenOptions<Tween> {
 public:
  Tween() = default;
  // The sequence as a plain tween handle.
  Tween(const Sequence& sequence);  // NOLINT(google-explicit-constructor)

  // Runs from the end value to the current value; the target jumps there at once.
  Tween& From();
  // Runs from `value` to the end value; the target jumps there at once.
  template <class V>
  Tween& From(const V& value) {
    if constexpr (std::is_floating_point_v<V>)
      return FromValue(TweenValue(static_cast<float>(value)));
    else if constexpr (std::is_integral_v<V>)
      return FromValue(TweenValue(static_cast<int>(value)));
    else
      return FromValue(TweenValue(value));
  }

 private:
  friend class TweenManager;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : TweenOptions(std::move(core)) {}
  Tween& FromValue(const TweenValue& value);
};

// Tweens, intervals and callbacks on one timeline. A tween added to a sequence is driven
// by the sequence only. Build it before it starts playing.
class Sequence : public TweenOptions<Sequence> {
 public:
  Sequence() = default;

  // At the end of the timeline.
  Sequence& Append(const Tween& tween);
  // At the start of the last appended, joined or inserted tween.
  Sequence& Join(const Tween& tween);
  Sequence& Insert(float at, const Tween& tween);
  Sequence& AppendInterval(float seconds);
  // Moves everything later by `seconds`.
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float at, std::function<void()> callback);

 private:
  friend class TweenManager;
  explicit Sequence(std::shared_ptr<detail::TweenCore> core) : TweenOptions(std::move(core)) {}
};

extern template class TweenOptions<Tween>;
extern template class TweenOptions<Sequence>;

// Runs the App's tweens.
class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The App calls it once per frame after routines.
  void Update(float dt, float unscaledDt);

  // From the getter's value at start to `endValue`. T comes from `endValue`.
  template <TweenableValue T>
  Tween To(std::type_identity_t<std::function<T()>> getter,
           std::type_identity_t<std::function<void(T)>> setter, T endValue, float duration);
  // A value from `from` to `to`, handed to `onValue` (no property behind it).
  Tween Float(float from, float to, float duration, std::function<void(float)> onValue);
  // Calls `callback` after `delay` seconds.
  Tween DelayedCall(float delay, std::function<void()> callback);

  // Springs out by `punch` from the start value and back to it. `vibrato`: oscillations per
  // second; `elasticity` 0..1: how far it swings back past the start.
  template <OffsetValue T>
  Tween Punch(std::type_identity_t<std::function<T()>> getter,
              std::type_identity_t<std::function<void(T)>> setter, T punch, float duration,
              int vibrato = 10, float elasticity = 1);
  // Shakes around the start value and returns to it. `randomness` 0..180 degrees of
  // direction change; the same seed gives the same shake.
  template <OffsetValue T>
  Tween Shake(std::type_identity_t<std::function<T()>> getter,
              std::type_identity_t<std::function<void(T)>> setter, float duration, T strength,
              int vibrato = 10, float randomness = 90, bool fadeOut = true,
              std::optional<uint64_t> seed = std::nullopt);
  // Moves to `endValue` while hopping `numJumps` times `jumpPower` high on y.
  template <JumpValue T>
  Tween Jump(std::type_identity_t<std::function<T()>> getter,
             std::type_identity_t<std::function<void(T)>> setter, T endValue, float jumpPower,
             int numJumps, float duration);

  Sequence NewSequence();

  // Kills the tweens with this id (also inside sequences); returns how many.
  int Kill(const std::string& id, bool complete = false);
  // Kills every tween whose target is `target` (without completing).
  int KillTarget(const void* target);
  int KillTarget(const void* target, bool complete);
  int KillAll(bool complete = false);
  int Pause(const std::string& id);
  int Play(const std::string& id);

  bool IsTweening(const std::string& id) const;
  bool IsTweening(const char* id) const { return IsTweening(std::string(id)); }
  bool IsTweening(const void* target) const;
  // Top-level tweens and sequences that are running (not paused or done).
  int PlayingCount() const;
  // Top-level tweens and sequences not killed yet.
  int ActiveCount() const;

 private:
  template <class T>
  T Add(std::shared_ptr<detail::TweenCore> core);
  // Visits live tweens, nested ones included.
  void ForEachLive(const std::function<void(detail::TweenCore&)>& fn) const;
  void Prune();

  std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
  bool updating_ = false;
  uint64_t shakeCount_ = 0;
};

// The current App's tween manager.
TweenManager& Tweens();

}  // namespace engine

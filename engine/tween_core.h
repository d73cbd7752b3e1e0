#pragma once

// The state behind tween and sequence handles (engine internal).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/tween.h"

namespace engine::detail {

class TweenCore {
 public:
  virtual ~TweenCore() = default;

  // Options.
  std::string id;
  const void* target = nullptr;
  bool unscaled = false;
  double delay = 0;
  double duration = 0;  // one loop
  int loops = 1;        // -1: forever
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  std::optional<float> easeParam;  // overshoot or amplitude
  float easePeriod = kDefaultElasticPeriod;
  EaseFunction customEase;
  bool relative = false;
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  // State.
  bool nested = false;  // driven by a sequence
  bool started = false;
  bool completed = false;
  bool killed = false;
  bool paused = false;
  double elapsed = 0;   // top-level clock, delay included
  double position = 0;  // on the timeline of all loops

  virtual bool IsSequence() const { return false; }
  // Infinity with infinite loops.
  double FullDuration() const;
  float EaseAt(float t) const;

  // Top level: advances the clock by dt.
  void Advance(double dt);
  // Moves to a position on the timeline of all loops, calling the callbacks on the way.
  void Goto(double position);
  // Jumps to the end (the end of the current loop when looping forever).
  void CompleteNow();
  void Kill(bool complete);

  // From() with no value, or From(value). false when not possible.
  virtual bool SetFrom(const std::optional<TweenValue>& value);
  virtual void ForEachChild(const std::function<void(TweenCore&)>&) {}

 protected:
  // Once, when the tween first starts playing (after its delay).
  virtual void Startup() {}
  // Moves the timeline of one loop (0..duration, direction already applied) from `from` to
  // `to`; `from` is negative on the first render. `jump` rewinds for a restart loop without
  // callbacks.
  virtual void Render(double from, double to, bool jump) = 0;
  virtual void Killed() {}
  // Calls a callback (a copy, so it may replace itself); false when the tween got killed.
  bool Fire(const std::function<void()>& fn);

 private:
  void Walk(double target);

  bool rendered_ = false;
  int busy_ = 0;
  bool completeRequested_ = false;
  bool killAfterComplete_ = false;
};

// Waits: used for delayed calls.
class CallTween : public TweenCore {
 public:
  explicit CallTween(std::function<void()> callback) : callback_(std::move(callback)) {}

 protected:
  void Render(double from, double to, bool jump) override;

 private:
  std::function<void()> callback_;
};

class SequenceCore : public TweenCore {
 public:
  SequenceCore() { ease = Ease::Linear; }

  bool IsSequence() const override { return true; }
  bool Insert(double at, const std::shared_ptr<TweenCore>& tween);
  // The start of the last inserted tween.
  double LastInsert() const { return lastInsert_; }
  bool InsertCallback(double at, std::function<void()> callback);
  bool AppendInterval(double seconds);
  bool PrependInterval(double seconds);
  void ForEachChild(const std::function<void(TweenCore&)>& fn) override;

 protected:
  void Startup() override;
  void Render(double from, double to, bool jump) override;
  void Killed() override;

 private:
  bool CanEdit(const char* what) const;
  struct Item {
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
    double at = 0;
    double end = 0;
  };
  std::vector<Item> items_;
  double lastInsert_ = 0;
};

template <TweenableValue T>
std::shared_ptr<TweenCore> MakeValueTween(std::function<T()> getter, std::function<void(T)> setter,
                                          T endValue, float duration);
template <OffsetValue T>
std::shared_ptr<TweenCore> MakePunch(std::function<T()> getter, std::function<void(T)> setter,
                                     T punch, float duration, int vibrato, float elasticity);
template <OffsetValue T>
std::shared_ptr<TweenCore> MakeShake(std::function<T()> getter, std::function<void(T)> setter,
                                     float duration, T strength, int vibrato, float randomness,
                                     bool fadeOut, uint64_t seed);
template <JumpValue T>
std::shared_ptr<TweenCore> MakeJump(std::function<T()> getter, std::function<void(T)> setter,
                                    T endValue, float jumpPower, int numJumps, float duration);

}  // namespace engine::detail

#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/task.h"

namespace engine {

// When a waiting routine is looked at again.
enum class WaitPhase { Frame, EndOfFrame, PhysicsStep };

// A routine: a C++20 coroutine owned by a component. It starts at once and
// runs to its first wait, as a plain call would. Stopping it or destroying its
// owner destroys the coroutine frame, so RAII releases what it holds.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    // The current wait: checked in `phase` until `ready` says so.
    std::function<bool()> ready;
    WaitPhase phase = WaitPhase::Frame;
    // An awaited child routine (owned by the awaiting expression).
    Handle child;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool IsValid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  // Looks at the routine's wait in this phase and resumes it when the wait is
  // over. Returns true once the routine has finished.
  bool Advance(WaitPhase phase);

  // Awaiting a routine waits until it has finished.
  bool await_ready() const noexcept { return Done(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> parent) noexcept {
    parent.promise().child = handle_;
  }
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

// Generic awaiter: suspends until `ready` returns true, checked in `phase`.
struct WaitFor {
  std::function<bool()> ready;
  WaitPhase phase = WaitPhase::Frame;
  bool checkAtOnce = false;

  bool await_ready() const { return checkAtOnce && ready(); }
  void await_suspend(Routine::Handle h) {
    h.promise().ready = ready;
    h.promise().phase = phase;
  }
  void await_resume() const noexcept {}
};

// Scaled game time.
WaitFor WaitSeconds(double seconds);
// Unscaled real time.
WaitFor WaitRealSeconds(double seconds);
// Resumes on the next frame.
WaitFor NextFrame();
// Resumes on the first frame (from the next one on) where pred() is true.
WaitFor WaitUntilFunction(std::function<bool()> pred);

// The same for a lambda. GCC 12 destroys a lambda written inside a co_await
// expression twice, so only lambdas that are trivially destructible (capturing
// by reference, pointers or plain values) are taken here; build any other
// predicate in its own statement and pass it to WaitUntilFunction.
template <class F>
WaitFor WaitUntil(F pred) {
  static_assert(std::is_trivially_destructible_v<F>,
                "capture by reference or plain values, or use WaitUntilFunction");
  return WaitUntilFunction(std::function<bool()>(std::move(pred)));
}
// Resumes at the end of the current frame, after rendering.
WaitFor WaitEndOfFrame();
// Resumes after the next fixed physics step.
WaitFor WaitPhysicsStep();

// Awaiting a task waits until it completes (at once when it already has).
template <class T>
struct TaskAwaiter {
  Task<T> task;
  bool await_ready() const { return !task.IsValid() || task.IsCompleted(); }
  void await_suspend(Routine::Handle h) {
    Task<T> t = task;
    h.promise().ready = [t] { return t.IsCompleted(); };
    h.promise().phase = WaitPhase::Frame;
  }
  Task<T> await_resume() const { return task; }
};

template <class T>
TaskAwaiter<T> operator co_await(Task<T> task) {
  return TaskAwaiter<T>{std::move(task)};
}

// Identifies a routine started on a component.
using RoutineHandle = int;

}  // namespace engine

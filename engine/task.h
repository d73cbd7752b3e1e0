/*
 * Passes one late result from a producer to its readers through a shared State. TaskSource writes
 * it, Task copies read it, and shared ownership keeps it alive whichever side goes first. The
 * first SetResult or SetFault wins and later ones are ignored. There is no locking, so both sides
 * belong on the same thread.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace engine {

template <class T>
class TaskSource;

// A result that arrives later, polled once per frame on the main thread.
// Completed either with a value or with a fault text.
template <class T>
class Task {
 public:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::string fault;
  };

  Task() = default;
  explicit Task(std::shared_ptr<State> s) : state_(std::move(s)) {}

  bool IsValid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->done; }
  // Judged by the missing value, not by the text, so a fault with an empty message still counts.
  bool IsFaulted() const { return state_ && state_->done && !state_->value; }
  // Needs a valid task; a default-constructed one has no state to read.
  const std::string& Fault() const { return state_->fault; }
  // Call only once the task has completed without a fault, since reading an empty optional is
  // undefined.
  const T& Result() const { return *state_->value; }

  static Task FromResult(T v);

  template <class U>
  friend class TaskSource;

 private:
  std::shared_ptr<State> state_;
};

template <class T>
class TaskSource {
 public:
  TaskSource() : state_(std::make_shared<typename Task<T>::State>()) {}
  Task<T> GetTask() const { return Task<T>(state_); }
  bool IsCompleted() const { return state_->done; }
  void SetResult(T v) {
    if (state_->done) return;
    state_->value = std::move(v);
    // Set last, so if moving the value throws, the task stays open.
    state_->done = true;
  }
  void SetFault(std::string text) {
    if (state_->done) return;
    state_->fault = std::move(text);
    state_->done = true;
  }

 private:
  std::shared_ptr<typename Task<T>::State> state_;
};

template <class T>
Task<T> Task<T>::FromResult(T v) {
  TaskSource<T> src;
  src.SetResult(std::move(v));
  // The returned task shares the state, which therefore outlives src.
  return src.GetTask();
}

}  // namespace engine

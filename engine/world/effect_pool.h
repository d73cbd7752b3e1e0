#pragma once

#include <deque>
#include <functional>

namespace engine {

// Reusable effects: Get takes the oldest free one (making a new one when none is free, so the
// pool grows to the most alive at once) and Return gives it back. The pool holds pointers it
// does not own; the effects live in the scene.
template <class T>
class EffectPool {
 public:
  explicit EffectPool(std::function<T*()> create) : create_(std::move(create)) {}

  T* Get() {
    if (free_.empty()) {
      ++made_;
      return create_ ? create_() : nullptr;
    }
    T* t = free_.front();
    free_.pop_front();
    return t;
  }
  void Return(T* t) {
    if (t) free_.push_back(t);
  }
  size_t FreeCount() const { return free_.size(); }
  // Elements made because the pool was empty.
  int MadeCount() const { return made_; }

 private:
  std::function<T*()> create_;
  std::deque<T*> free_;
  int made_ = 0;
};

}  // namespace engine

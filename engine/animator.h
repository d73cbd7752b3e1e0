#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"

namespace engine {

// The parameters of an animation state machine: named bools, floats and integers, and
// triggers (counted, and queued until a player takes them). It lets its owner react to a
// trigger with a clip of its own (tweens) through `onTrigger`; CharacterAnimator plays clips on
// a skeleton from them. Its enabled flag works as on any component.
class Animator : public Component {
 public:
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  float GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
  }
  void SetInteger(const std::string& name, int value) { ints_[name] = value; }
  int GetInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
  }
  void SetTrigger(const std::string& name) {
    ++triggers_[name];
    if (queueTriggers_ && pending_.size() < kMaxPendingTriggers) pending_.push_back(name);
    if (onTrigger) onTrigger(name);
  }
  // Forgets a trigger not yet consumed.
  void ResetTrigger(const std::string& name) { std::erase(pending_, name); }
  // Takes the triggers set since the last call, in order.
  std::vector<std::string> TakeTriggers() { return std::exchange(pending_, {}); }
  // How often the trigger was set since creation.
  int TriggerCount(const std::string& name) const {
    auto it = triggers_.find(name);
    return it == triggers_.end() ? 0 : it->second;
  }
  // Back to the first frame: the bools are kept, as a rebind keeps parameters.
  void Rebind() { ++rebinds_; }
  int RebindCount() const { return rebinds_; }

  std::function<void(const std::string&)> onTrigger;

 protected:
  static constexpr size_t kMaxPendingTriggers = 16;
  // Only animators that play clips queue triggers for TakeTriggers.
  bool queueTriggers_ = false;

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, float> floats_;
  std::map<std::string, int> ints_;
  std::vector<std::string> pending_;
  std::map<std::string, int> triggers_;
  int rebinds_ = 0;
};

}  // namespace engine

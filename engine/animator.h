#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/component.h"

namespace engine {

// Stand-in for an animation state machine: it keeps its named bool parameters
// and counts the triggers it was given, and lets its owner react to a trigger
// with a clip of its own (tweens) through `onTrigger`. Its enabled flag works
// as on any component.
class Animator : public Component {
 public:
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  void SetTrigger(const std::string& name) {
    ++triggers_[name];
    if (onTrigger) onTrigger(name);
  }
  // How often the trigger was set since creation.
  int TriggerCount(const std::string& name) const {
    auto it = triggers_.find(name);
    return it == triggers_.end() ? 0 : it->second;
  }
  // Back to the first frame: the bools are kept, as a rebind keeps parameters.
  void Rebind() { ++rebinds_; }
  int RebindCount() const { return rebinds_; }

  std::function<void(const std::string&)> onTrigger;

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, int> triggers_;
  int rebinds_ = 0;
};

}  // namespace engine

#pragma once

namespace engine {

// Runs the App's tweens.
class TweenManager {
 public:
  // The App calls it once per frame after routines.
  void Update(float dt, float unscaledDt);
  // Kills every tween whose target is `target` (without completing).
  int KillTarget(const void* target);
};

}  // namespace engine

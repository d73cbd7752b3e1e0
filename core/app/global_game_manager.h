#pragma once

#include "engine/component.h"
#include "engine/routine.h"

namespace game {

// The boot object: keeps the screen awake, fixes the frame rate, starts the
// advert SDK and moves from the boot scene to the main scene. The first one
// created becomes I(); a later one changes nothing and stays.
class GlobalGameManager : public engine::Component {
 public:
  static GlobalGameManager* I();

  static constexpr int kTargetFrameRate = 60;
  static constexpr double kBootDelaySeconds = 2.0;

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Routine LoadMainSceneAfterDelay();
};

}  // namespace game

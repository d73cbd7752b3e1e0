#pragma once

#include "engine/component.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine

namespace game::ClosestAnswer {

// The next-level banner: shown when the host moves to the next level, closing itself 1.5 s
// later.
class NextLevelAnimUI : public engine::Component {
 public:
  // Its trigger "Close" plays the banner's closing animation, which ends in OnCloseEvent.
  engine::Animator* anim = nullptr;
  engine::SceneObject* holder = nullptr;
  bool isRunning = false;
  float showSeconds = 1.5f;

  static constexpr const char* Close = "Close";

  void OpenPage();
  void ClosePage();
  void OnCloseEvent();

 protected:
  void OnDestroy() override;
};

}  // namespace game::ClosestAnswer

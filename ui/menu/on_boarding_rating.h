#pragma once

#include "engine/component.h"
#include "engine/routine.h"

namespace engine {
class Animator;
class ParticleSystem;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class Button;
class CanvasGroup;
}  // namespace engine::ui

namespace game {

class OnBoardingManager;

// Step 6: asks for a store review, then lets the player finish the flow.
class OnBoarding_Rating : public engine::Component {
 public:
  OnBoardingManager* manager = nullptr;
  engine::SceneObject* holder = nullptr;
  engine::ui::CanvasGroup* topTextHolder = nullptr;
  engine::ParticleSystem* particle = nullptr;
  engine::ui::Button* continueButton = nullptr;
  engine::SceneObject* continueButtonHolder = nullptr;
  engine::Animator* continueButtonAnimator = nullptr;

  void OpenScreen();
  void CloseScreen();

 private:
  engine::Routine AskForReview();
};

}  // namespace game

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
class RawImage;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class CharacterModelConfig;
class OnBoardingManager;

// Step 5: the player's name and character (drawn by an off-screen camera) over the microphone
// permission request; whatever the answer, the continue button then appears.
class OnBoarding_Permission : public engine::Component {
 public:
  static constexpr double RequestDelaySeconds = 2.5;

  engine::SceneObject* holder = nullptr;
  engine::ui::Text* playerNameText = nullptr;
  engine::ui::CanvasGroup* topText = nullptr;
  engine::SceneObject* offScreenCamSetup = nullptr;
  CharacterModelConfig* charModel = nullptr;
  engine::ui::RawImage* charImage = nullptr;
  engine::SceneObject* continueButtonHolder = nullptr;
  engine::SceneObject* noImageHolder = nullptr;
  engine::SceneObject* liveFootageImage = nullptr;
  OnBoardingManager* onboarding = nullptr;
  engine::ui::RectTransform* charHolder = nullptr;
  engine::ParticleSystem* particle = nullptr;
  engine::ui::Button* continueButton = nullptr;
  engine::Animator* continueButtonAnimator = nullptr;

  void OpenPermissionScreen();
  void OnClickNext();
  bool PermissionAnswered() const { return answered_; }

 private:
  engine::Routine RequestPermission();

  bool answered_ = false;
};

}  // namespace game

#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class ParticleSystem;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class CanvasGroup;
class Image;
}  // namespace engine::ui

namespace game {

class OnBoarding_Welcome;
class OnBoarding_Social;
class OnBoarding_NameSelection;
class OnBoarding_CharacterSelection;
class OnBoarding_Permission;
class OnBoarding_Rating;

// The six-step first-launch flow (welcome card, social proof, nickname, character, microphone
// permission, rating) over the main menu. It opens on a launch when no nickname is stored and
// the flow was never completed, and stores its completion.
class OnBoardingManager : public engine::Component {
 public:
  static constexpr const char* CompletedKey = "OnBoarding_Completed";

  engine::SceneObject* holder = nullptr;
  engine::ui::Image* bgImage = nullptr;
  glm::vec4 bgAlpha{1};
  engine::ParticleSystem* particle = nullptr;
  engine::ui::CanvasGroup* group = nullptr;
  OnBoarding_Welcome* welcomeScreen = nullptr;
  OnBoarding_Social* socialScreen = nullptr;
  OnBoarding_NameSelection* nameSelection = nullptr;
  OnBoarding_CharacterSelection* charSelectionScreen = nullptr;
  OnBoarding_Permission* permissionScreen = nullptr;
  OnBoarding_Rating* ratingScreen = nullptr;
  engine::SceneObject* menuHolder = nullptr;
  engine::SceneObject* onboardingCam = nullptr;
  // Off: only OpenOnBoarding opens the flow.
  bool openOnLaunch = true;

  // No stored nickname and no stored completion.
  static bool ShouldOpenOnLaunch();

  void OpenOnBoarding();
  void CloseOnboarding();
  bool IsOpen() const;

  void OnWelcomeCompleted();
  void OnSocialScreenCompleted();
  void OnNameSelectionCompleted();
  void OnCharacterSelectionCompleted();
  void OnPermissionCompleted();
  void OnRateUsClossed();

 protected:
  void Awake() override;
  void Start() override;

 private:
  // The profile as it was when the scene was built, before other screens store defaults
  // (the player-card inspector stores a "PlayerNN" nickname on creation).
  bool launchWanted_ = false;
};

}  // namespace game

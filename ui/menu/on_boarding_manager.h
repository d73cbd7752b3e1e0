#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class App;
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
// permission, rating) over the main menu. It opens on every launch until its completion is
// stored (a launch left half-way through opens it again).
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

  // No stored completion.
  static bool ShouldOpenOnLaunch();
  // Stores the completion, so that later launches go straight to the menu.
  static void StoreCompleted(engine::App& app);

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
  void Start() override;
};

}  // namespace game

#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tween_ease.h"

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
}  // namespace engine::ui

namespace game {

class OnBoardingManager;
class OnBoarding_CharacterSelection;

// One avatar of the character step: the avatar's picture, and a border while it is selected.
class OnBoardingAvatarChoice : public engine::Component {
 public:
  int index = 0;
  engine::ui::RawImage* playerPicture = nullptr;
  engine::SceneObject* selectedBorder = nullptr;
  OnBoarding_CharacterSelection* onboarding = nullptr;

  void OnClicked();
  void SetSelected();
  void SetUnselected();
  bool IsSelected() const;
};

// Step 4: the character. The avatars fly in; a tap chooses one and stores its index.
class OnBoarding_CharacterSelection : public engine::Component {
 public:
  OnBoardingManager* manager = nullptr;
  engine::ParticleSystem* bgParticle = nullptr;
  std::vector<glm::vec2> imageStartPosses;
  std::vector<OnBoardingAvatarChoice*> avatarImages;
  std::vector<engine::ui::RectTransform*> avatarRects;
  engine::ui::CanvasGroup* headerGroup = nullptr;
  bool isOpen = false;
  engine::SceneObject* holder = nullptr;
  engine::Ease moveEase = engine::Ease::OutBack;
  float randomStrength = 1000;
  engine::Animator* botButton = nullptr;
  engine::ui::Button* continueButton = nullptr;

  // The creation step, once the avatars are set: remembers their places and sends them away.
  void Prepare();
  void OpenSelection();
  void OnClickAvatarImage(int index);
  void CloseCharSelection();

 private:
  engine::Routine Opening();
  glm::vec2 RandomDirection();
};

}  // namespace game

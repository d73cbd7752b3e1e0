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

class AvatarSelectUI;
class OnBoardingManager;

// Step 4: the character. The avatars (the self inspector's choices, in onboarding mode) fly in;
// a tap chooses one and stores its index.
class OnBoarding_CharacterSelection : public engine::Component {
 public:
  OnBoardingManager* manager = nullptr;
  engine::ParticleSystem* bgParticle = nullptr;
  std::vector<glm::vec2> imageStartPosses;
  std::vector<AvatarSelectUI*> avatarImages;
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

#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tween_ease.h"

namespace engine {
class ParticleSystem;
}
namespace engine::ui {
class CanvasGroup;
class Image;
class InputField;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class OnBoardingManager;

// Step 3: the nickname. Stores a default "PlayerNN" when none is stored; Next with an empty
// field keeps the stored name, with a valid one stores it, with an invalid one shows the
// nickname rule's error and stays.
class OnBoarding_NameSelection : public engine::Component {
 public:
  OnBoardingManager* manager = nullptr;
  engine::ParticleSystem* bgParticle = nullptr;
  engine::ParticleSystem* typeParticle = nullptr;
  engine::ParticleSystem* deleteParticle = nullptr;
  engine::ui::InputField* inputField = nullptr;
  engine::ui::Text* errorText = nullptr;
  engine::ui::Text* placeholderText = nullptr;
  bool isOpen = true;
  int previousTextLength = 0;
  engine::ui::Image* buttonImage = nullptr;
  glm::vec4 buttonNotReadyColor{0.6f, 0.6f, 0.65f, 1};
  glm::vec4 buttonReadyColor{0.16f, 0.72f, 0.42f, 1};
  engine::ui::Image* bgGlow = nullptr;
  engine::ui::RectTransform* holder = nullptr;
  engine::ui::CanvasGroup* inputGroup = nullptr;
  engine::Ease openMoveEase = engine::Ease::OutBack;

  // Whether the field's text lets Next go on: empty, or a valid nickname.
  static bool IsReady(const std::string& text);

  void OpenNameSelection();
  void OnInputValueChanged();
  void OnClickNext();

 protected:
  void Start() override;

 private:
  void ApplyButtonColor();
  void NextPhase();
  engine::Routine LetterBurst(bool deleting);
  int TextLength() const;
};

}  // namespace game

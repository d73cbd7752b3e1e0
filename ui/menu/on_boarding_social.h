#pragma once

#include <string>

#include "engine/component.h"
#include "engine/tween.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class Button;
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class OnBoardingManager;

// Step 2: social proof, a number of rooms counting up to 150.000.
class OnBoarding_Social : public engine::Component {
 public:
  static constexpr int RoomAmount = 150000;
  static constexpr float CountSeconds = 2;

  OnBoardingManager* manager = nullptr;
  engine::SceneObject* holder = nullptr;
  engine::ui::CanvasGroup* holderGroup = nullptr;
  engine::ui::CanvasGroup* topTextHolder = nullptr;
  engine::ui::CanvasGroup* imagesHolder = nullptr;
  engine::ui::RectTransform* textRect = nullptr;
  engine::ui::RectTransform* imageHolderRect = nullptr;
  engine::ui::Button* continueButton = nullptr;
  engine::ui::Text* roomAmountText = nullptr;
  engine::Tween roomAmountTween;
  engine::Animator* continueAnimation = nullptr;

  // Thousands grouped with dots, whatever the process locale: 150000 -> "150.000".
  static std::string FormatRoomAmount(int value);

  void OpenSocialScreen();
  void OnClickContinue();
};

}  // namespace game

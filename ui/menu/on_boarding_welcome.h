#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class RectTransform;
}

namespace game {

class OnBoardingManager;

// Step 1: a welcome card the player slides up. A release at or above the threshold, or an
// upward flick faster than the swipe speed, opens it; otherwise it slides back closed.
class OnBoarding_Welcome : public engine::Component {
 public:
  engine::SceneObject* mainHolder = nullptr;
  OnBoardingManager* manager = nullptr;
  engine::ui::RectTransform* glowRect = nullptr;
  engine::ui::RectTransform* slideHolder = nullptr;
  engine::ui::RectTransform* particle = nullptr;
  float slideAmount = 0;
  float slideDistance = 900;
  float snapSpeed = 10;
  float openThreshold = 0.35f;
  float swipeOpenVelocity = 900;
  float particleScaleScale = 0.1f;
  engine::ui::RectTransform* slideParent = nullptr;
  glm::vec2 glowStartPos{0};
  glm::vec2 slideClosedPos{0};
  bool isDragging = false;
  bool isSnapping = false;
  bool completed = false;
  float dragStartY = 0, dragStartAmount = 0, lastY = 0, lastTime = 0, dragVelocityY = 0,
        snapTarget = 0;

  // The creation step, once its references are set: finds the slide's parent and remembers the
  // start positions.
  void Prepare();
  void OpenScreen();

 protected:
  void Update() override;

 private:
  void ApplySlide();
  void HandleInput();
  void DragTo(float y);
  void Snap();
  void Open();
  bool PointerY(glm::vec2 screen, float& y) const;
};

}  // namespace game

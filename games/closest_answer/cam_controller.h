#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace game::ClosestAnswer {

// The stage camera rig: a drag across the screen turns it about the vertical axis (and moves
// it up and down), and a release coasts on with a decaying turn. Drags that start on a screen
// control are the control's.
class CamController : public engine::Component {
 public:
  float rotationPerScreenWidth = 180;
  float maxAngularSpeed = 720;
  float damping = 3;
  bool cancelInertiaOnNewDrag = true;
  bool enableVerticalTranslation = true;
  float translationPerScreenHeight = 5;
  float minY = -2;
  float maxY = 2;

  // One frame of the rule: the pointer (none: no touch), the screen and the frame time.
  struct Pointer {
    bool down = false;
    bool held = false;
    bool up = false;
    glm::vec2 position{0};
  };
  void Step(const Pointer& pointer, glm::vec2 screen, float dt);
  float AngularVelocity() const { return _angularVelocity; }
  bool IsDragging() const { return _dragging; }

 protected:
  void Update() override;

 private:
  void Turn(float degrees);

  bool _dragging = false;
  glm::vec2 _lastPointerPos{0};
  float _angularVelocity = 0;
  int pointerId_ = 0;
  bool tracking_ = false;
};

}  // namespace game::ClosestAnswer

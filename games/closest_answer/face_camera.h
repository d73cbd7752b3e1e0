#pragma once

#include "engine/component.h"

namespace game::ClosestAnswer {

// Turns its object about the vertical axis to face the main camera after every frame's
// updates, so a label above the stage reads from wherever the camera is.
class FaceCamera : public engine::Component {
 protected:
  void LateUpdate() override;
};

}  // namespace game::ClosestAnswer

#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
}

namespace game::DrawIt {

class PlayerArea;

// The stations for one player count, with their camera. The camera's pose when the instance
// is created is its home pose, to which the camera returns from a single drawing.
class LevelAreaEnvironment : public engine::Component {
 public:
  std::vector<PlayerArea*> PlayerAreas;
  engine::Camera* Camera = nullptr;
  glm::vec3 camStartPos{0.0f};
  glm::quat camStartRot{1, 0, 0, 0};

  // Takes the camera's current pose as the home pose.
  void CaptureCameraStart();

 protected:
  void Awake() override { CaptureCameraStart(); }
};

}  // namespace game::DrawIt

#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
class LineRenderer;
class Transform;
namespace ui {
class RectTransform;
}
}  // namespace engine

namespace game::ZivuZazarave {

// A rope drawn from a screen element down to a point on a plane in the world, hanging under a
// gravity along the plane, simulated as a chain of points at every physics step.
class UIToPlanePhysicsLine : public engine::Component {
 public:
  engine::ui::RectTransform* uiElement = nullptr;
  engine::Camera* sceneCamera = nullptr;
  engine::Camera* uiCamera = nullptr;
  engine::Transform* planeTransform = nullptr;
  engine::Transform* targetPoint = nullptr;
  glm::vec3 planeNormalLocal{0, 1, 0};
  float planeSurfaceOffset = 0.01f;
  int pointCount = 24;
  float slack = 1.15f;
  int constraintIterations = 8;
  float damping = 0.96f;
  float gravityStrength = 3;
  glm::vec3 planeLocalGravityDirection{0, 0, 1};

  const std::vector<glm::vec3>& Points() const { return points_; }
  // One step from the given end points (FixedUpdate computes them from the screen and plane).
  void Simulate(const glm::vec3& start, const glm::vec3& end, float dt);

 protected:
  void FixedUpdate() override;

 private:
  glm::vec3 PlaneNormal() const;
  glm::vec3 Project(const glm::vec3& p) const;

  std::vector<glm::vec3> points_;
  std::vector<glm::vec3> previous_;
  bool initialised_ = false;
};

}  // namespace game::ZivuZazarave

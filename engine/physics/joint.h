#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class Rigidbody;
struct JointState;

// Ties the body on its object to `connectedBody` (or to the world when null) at `anchor`.
// Made when both bodies exist; the pose at that moment is the rest pose.
class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  enum class Kind { Fixed, Ball, Hinge, ConeTwist };
  Kind kind = Kind::Ball;
  Rigidbody* connectedBody = nullptr;
  // In this object's local space.
  glm::vec3 anchor{0};
  // Hinge axis, or the twist axis of a cone-twist joint, in this object's local space.
  glm::vec3 axis{0, 1, 0};
  // Cone-twist: swing cone half angle and twist range, degrees.
  float swingLimit = 40;
  float twistLimit = 20;
  // Hinge: angle range, degrees (low > high: free).
  float lowLimit = 1;
  float highLimit = -1;
  // Collisions between the two bodies.
  bool enableCollision = false;

  JointState& State() const { return *state_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<JointState> state_;
};

}  // namespace engine

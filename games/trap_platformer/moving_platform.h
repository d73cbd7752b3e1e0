#pragma once

#include <glm/glm.hpp>

#include "net/network_behaviour.h"

namespace engine {
class Rigidbody;
}

namespace game::ZivuZazarave {

// A kinematic platform the host moves back and forth along +x, with no pause at the ends; its
// pose reaches clients through the object's network transform.
class MovingPlatform : public net::NetworkBehaviour {
 public:
  float MoveDistance = 5;
  float MoveSpeed = 2;
  bool movingForward = true;
  // Euler angles, degrees.
  glm::vec3 targetRotation{0};
  float rotationSpeed = 10;

  // One step of the body's rotation towards targetRotation.
  void RotatePlatform();
  void SetTargetRotationZ(float degrees);
  glm::vec3 StartPosition() const { return startPosition_; }
  glm::vec3 TargetPosition() const { return targetPosition_; }
  engine::Rigidbody* Body() const { return body_; }

 protected:
  void Spawned() override;
  void FixedUpdateNetwork() override;

 private:
  engine::Rigidbody* body_ = nullptr;
  glm::vec3 startPosition_{0};
  glm::vec3 targetPosition_{0};
};

}  // namespace game::ZivuZazarave

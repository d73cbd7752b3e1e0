#pragma once

#include <memory>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

struct BodyState;

// A body in the physics world made of the (non-trigger) colliders on its object and on its
// children that have no body of their own. Dynamic bodies are moved by the world, which writes
// their pose back to the object after each step; kinematic bodies follow their object (or
// MovePosition / MoveRotation) and report the velocity of that motion.
class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  // Read at each step.
  bool isKinematic = false;
  // Locks world axes: x, y, z.
  glm::bvec3 freezePosition{false};
  glm::bvec3 freezeRotation{false};

  // Dynamic: the body's velocity. Kinematic: the velocity of its last step's motion.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);
  // Velocity of the body's material at a world point (linear + angular).
  glm::vec3 PointVelocity(const glm::vec3& worldPoint) const;

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  // Kinematic: the pose the body reaches at the next step, moving there (so what stands on it
  // is carried). Dynamic: sets the pose at once.
  void MovePosition(const glm::vec3& position);
  void MoveRotation(const glm::quat& rotation);

  // World centre of mass.
  glm::vec3 WorldCenterOfMass() const;
  bool IsSleeping() const;
  void WakeUp();

  BodyState& State() const { return *state_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<BodyState> state_;
};

}  // namespace engine

#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/physics/physics_types.h"

namespace engine {

class CapsuleCollider;
class Collider;
class Rigidbody;
struct CharacterState;

// An obstacle the character ran into during a move.
struct ControllerHit {
  Collider* collider = nullptr;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  glm::vec3 moveDirection{0};
  float moveLength = 0;
};

// A kinematic capsule that moves by sweeps through the physics world: it slides along what it
// hits, walks up slopes up to `slopeLimit` and steps up to `stepOffset`, falls with its own
// gravity, stays grounded on the way down slopes and steps, rides kinematic bodies it stands
// on, and pushes dynamic bodies it walks into. Its object's origin is at the capsule's feet; a
// capsule collider (its main collider) and a kinematic body on the same object let triggers
// and other bodies see it. Move once per tick.
class CharacterController : public Component {
 public:
  CharacterController();
  ~CharacterController() override;

  float radius = 0.35f;
  float height = 1.8f;
  // Gap kept to what it touches.
  float skinWidth = 0.02f;
  // Steepest walkable ground, degrees.
  float slopeLimit = 45;
  float stepOffset = 0.3f;
  // Vertical acceleration (negative is down); the games set a multiple of the world's.
  float gravity = -9.81f;
  // Seconds after leaving the ground during which CanJump still holds.
  float coyoteTime = 0.2f;
  // Layers it collides with (triggers never block it).
  uint32_t collisionMask = kAllLayers;
  // Standing on a body adds that body's velocity at the feet to the move.
  bool inheritGroundVelocity = true;
  // Speed factor given to a dynamic body it walks into (0: no push).
  float pushPower = 1;
  // Layer and tag of its main collider.
  int layer = 0;
  std::string tag;

  // One tick: `velocity` is the wanted velocity (its vertical part adds to the fall); a
  // positive `jumpImpulse` sets the upward speed to at least that much. dt defaults to the
  // fixed step.
  void Move(const glm::vec3& velocity, float jumpImpulse = 0, float dt = 0);
  // Places it at once (and rotates it, when given); speeds are kept.
  void Teleport(const glm::vec3& position);
  void Teleport(const glm::vec3& position, const glm::quat& rotation);
  void ResetVelocity();

  // Yaw turns the object; pitch is kept for the look only.
  void SetLookRotation(const glm::quat& look);
  void SetLookRotation(float yawDegrees, float pitchDegrees = 0);
  glm::quat LookRotation() const;
  float LookYaw() const { return yaw_; }
  float LookPitch() const { return pitch_; }

  bool IsGrounded() const;
  // Grounded, or off the ground for at most coyoteTime without having jumped since.
  bool CanJump() const;
  float TimeSinceGrounded() const;
  // The velocity of the last move as it happened.
  glm::vec3 RealVelocity() const;
  float VerticalVelocity() const;
  glm::vec3 GroundNormal() const;
  glm::vec3 GroundVelocity() const;
  Collider* GroundCollider() const;

  // Every obstacle hit while moving (pushes included).
  Event<const ControllerHit&> onHit;

  CapsuleCollider* MainCollider() const;
  Rigidbody* Body() const;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void EnsureParts();
  void UpdateGround(glm::vec3 pos);

  std::unique_ptr<CharacterState> state_;
  float yaw_ = 0;
  float pitch_ = 0;
};

}  // namespace engine

/*
 * Applies forces, velocities and pose changes to the Bullet body behind a component. Calls that
 * need that body go through one helper, which rebuilds stale state first and yields null while the
 * component is unregistered. Setters then do nothing, and getters fall back to zero or the
 * object's own position. Kinematic bodies ignore forces and velocities; their reported motion
 * comes from the shared state.
 */
#include "engine/physics/rigidbody.h"

#include "engine/app.h"
#include "engine/physics/bullet_bridge.h"

namespace engine {

namespace {
// The Bullet body, built on demand so a body made this frame takes forces at once.
btRigidBody* Body(const Rigidbody& rb) {
  BodyState& s = rb.State();
  if (!s.registered) return nullptr;
  // Compares the public fields with the values last built, so a plain write to mass or isKinematic
  // takes effect at the next call here.
  if (s.body && (rb.isKinematic != s.builtKinematic || rb.mass != s.builtMass)) s.needsBuild = true;
  if (s.needsBuild) PhysicsWorld::Of(rb.GetApp()).GetImpl().structureDirty = true;
  if (!s.body || s.needsBuild) PhysicsWorld::Of(rb.GetApp()).GetImpl().Resolve();
  // Read after Resolve, so the caller gets the current body, which may still be null.
  return s.body.get();
}
}  // namespace

Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) {}

Rigidbody::~Rigidbody() {
  // An unregistered body skips both the world and GetApp().
  if (state_->registered) PhysicsWorld::Of(GetApp()).Remove(*this);
}

void Rigidbody::OnEnable() {
  PhysicsWorld::Of(GetApp()).Add(*this);
}

void Rigidbody::OnDisable() {
  PhysicsWorld::Of(GetApp()).Remove(*this);
}

glm::vec3 Rigidbody::Velocity() const {
  if (state_->builtKinematic) return state_->kinematicVelocity;
  btRigidBody* b = Body(*this);
  return b ? ToGlm(b->getLinearVelocity()) : glm::vec3(0);
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  btRigidBody* b = Body(*this);
  // Tested after Body(), so the flag is read once any pending rebuild has been resolved.
  if (!b || state_->builtKinematic) return;
  b->setLinearVelocity(ToBt(v));
  // Bullet does not integrate a sleeping body, so without this the new velocity would wait for
  // something else to wake it.
  b->activate(true);
}

glm::vec3 Rigidbody::AngularVelocity() const {
  if (state_->builtKinematic) return state_->kinematicAngular;
  btRigidBody* b = Body(*this);
  return b ? ToGlm(b->getAngularVelocity()) : glm::vec3(0);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  btRigidBody* b = Body(*this);
  if (!b || state_->builtKinematic) return;
  b->setAngularVelocity(ToBt(w));
  b->activate(true);
}

glm::vec3 Rigidbody::PointVelocity(const glm::vec3& worldPoint) const {
  // Spin of (0, 0, 2) at an offset of (1, 0, 0) from the centre of mass adds (0, 2, 0).
  return Velocity() + glm::cross(AngularVelocity(), worldPoint - WorldCenterOfMass());
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  btRigidBody* b = Body(*this);
  if (!b || state_->builtKinematic) return;
  // Zero inverse mass gives m = 0 instead of a division by zero.
  const float m = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      // With mass 2, an acceleration of 3 becomes a force of 6, which Bullet divides by the mass
      // again.
      b->applyCentralForce(ToBt(force * m));
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      // Setting velocity directly bypasses the linear factor that Bullet applies to forces, so it
      // is multiplied in here to keep locked axes still.
      b->setLinearVelocity(b->getLinearVelocity() + ToBt(force) * b->getLinearFactor());
      break;
  }
  b->activate(true);
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                                   ForceMode mode) {
  btRigidBody* b = Body(*this);
  if (!b || state_->builtKinematic) return;
  // Bullet takes the lever arm relative to the centre of mass, in world axes.
  const btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
  const float m = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(ToBt(force), rel);
      break;
    case ForceMode::Acceleration:
      b->applyForce(ToBt(force * m), rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(ToBt(force), rel);
      break;
    case ForceMode::VelocityChange:
      b->applyImpulse(ToBt(force * m), rel);
      break;
  }
  b->activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  btRigidBody* b = Body(*this);
  if (!b || state_->builtKinematic) return;
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(ToBt(torque));
      break;
    case ForceMode::Acceleration:
      // Inverting the inverse inertia gives the world inertia tensor, which turns angular
      // acceleration into torque.
      b->applyTorque(b->getInvInertiaTensorWorld().inverse() * ToBt(torque));
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(ToBt(torque));
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + ToBt(torque));
      break;
  }
  b->activate(true);
}

void Rigidbody::MovePosition(const glm::vec3& position) {
  if (isKinematic) {
    // Only stores the target; a second call before it is consumed replaces the first.
    state_->movePosition = position;
    return;
  }
  GetTransform().SetPosition(position);
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
  if (isKinematic) {
    state_->moveRotation = rotation;
    return;
  }
  GetTransform().SetRotation(rotation);
}

glm::vec3 Rigidbody::WorldCenterOfMass() const {
  btRigidBody* b = Body(*this);
  if (b) return ToGlm(b->getCenterOfMassPosition());
  return GetTransform().Position();
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = Body(*this);
  // False for a kinematic body or when there is none.
  return b && !state_->builtKinematic && !b->isActive();
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = Body(*this)) b->activate(true);
}

}  // namespace engine

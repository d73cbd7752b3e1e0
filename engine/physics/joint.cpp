/*
 * Registers a joint with the physics world while it is enabled and takes it out on disable, or on
 * destruction if still registered.
 */
#include "engine/physics/joint.h"

#include "engine/app.h"
#include "engine/physics/bullet_bridge.h"

namespace engine {

Joint::Joint() : state_(std::make_unique<JointState>()) {}

Joint::~Joint() {
  if (state_->registered) PhysicsWorld::Of(GetApp()).Remove(*this);
}

void Joint::OnEnable() {
  PhysicsWorld::Of(GetApp()).Add(*this);
}

void Joint::OnDisable() {
  PhysicsWorld::Of(GetApp()).Remove(*this);
}

}  // namespace engine

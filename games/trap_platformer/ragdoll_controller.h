#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Collider;
class Ragdoll;
class Rigidbody;
}  // namespace engine

namespace net {
class NetworkRunner;
}

namespace game::ZivuZazarave {

// Turns a finishing character into a ragdoll and pulls it into the goal's hole: sideways to the
// hole, then through it, then down.
class RagdollController : public engine::Component {
 public:
  static constexpr glm::vec3 WallNormal{0, 0, -1};

  // The bodies on the character's bones (switched by SetRagdoll), when there are any.
  engine::Ragdoll* ragdoll = nullptr;
  // Disabled while the ragdoll is on.
  engine::Component* animator = nullptr;
  std::vector<engine::Rigidbody*> ragdollBodies;
  std::vector<engine::Collider*> ragdollColliders;
  glm::vec3 holeCenter{0};
  glm::vec3 targetPos{0};
  bool isMoving = false;
  float forceAmount = 40;
  engine::ForceMode mode = engine::ForceMode::Force;
  float holeRadius = 0.35f;
  float pullDepth = 0.6f;
  float lateralMultiplier = 1;
  float timeSinceMoving = 0;

  // Reads the tick length from the runner while attached.
  void RegisterOnRunner(net::NetworkRunner* runner);
  void RemoveFromRunner(net::NetworkRunner* runner);
  bool IsRegistered() const { return runner_ != nullptr; }
  void SetRagdoll(bool active);
  void MoveRagdollToTheHole(const glm::vec3& holeCenterWorld);
  // One physics step of the pull.
  void PullStep(float tickLength);
  // Fills the bodies and colliders from the object and its children.
  void CollectParts();

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  net::NetworkRunner* runner_ = nullptr;
};

}  // namespace game::ZivuZazarave

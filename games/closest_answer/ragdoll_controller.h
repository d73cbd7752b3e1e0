#pragma once

#include "engine/component.h"

namespace engine {
class Ragdoll;
class Rigidbody;
class Transform;
}  // namespace engine

namespace game::ClosestAnswer {

// A quiz character's ragdoll: off while the character animates, on to let it fall. The label
// over the character follows its main body.
class RagdollController : public engine::Component {
 public:
  engine::Ragdoll* ragdoll = nullptr;

  void SetRagdoll(bool active);
  void ResetTransforms();
  bool IsRagdollOn() const;
  engine::Rigidbody* mainRigidbody() const;
  // The main body's transform, or this object's without a ragdoll.
  engine::Transform& FollowTarget() const;
};

}  // namespace game::ClosestAnswer

#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/world/humanoid.h"

namespace engine {

class Collider;
class Rigidbody;

// Physics bodies on a skeleton's bones: a capsule (a box for the hips, a sphere for the head)
// and a body per bone, joined at the joints with cone-twist limits. Off, the bodies are
// kinematic, their colliders disabled and the animator (when set) drives the bones; on, the
// animator stops and the bones fall as bodies, starting with the motion they had.
class Ragdoll : public Component {
 public:
  // Builds the bodies on `skeleton`'s bones, switched off; colliders go on `layer`.
  static Ragdoll& Build(HumanoidSkeleton& skeleton, int layer = 0, float totalMass = 70);

  // Disabled while the ragdoll is on.
  Component* animator = nullptr;

  void SetRagdoll(bool active);
  bool IsActive() const { return active_; }
  // The hips: the body the games push and follow.
  Rigidbody& MainBody() const { return *bodies_[0]; }
  const std::array<Rigidbody*, kHumanBoneCount>& Bodies() const { return bodies_; }
  const std::array<Collider*, kHumanBoneCount>& Colliders() const { return colliders_; }
  // Puts every bone back at the pose it had when built.
  void ResetTransforms();

 private:
  HumanoidSkeleton* skeleton_ = nullptr;
  std::array<Rigidbody*, kHumanBoneCount> bodies_{};
  std::array<Collider*, kHumanBoneCount> colliders_{};
  std::array<glm::vec3, kHumanBoneCount> localPositions_{};
  std::array<glm::quat, kHumanBoneCount> localRotations_{};
  bool active_ = false;
};

}  // namespace engine

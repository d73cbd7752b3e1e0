#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent.
// The world is left-handed: y up, x right, z forward.
// The local and world matrices are kept from their last use and made again only when a field
// (or the parent's world matrix) differs from what they were made of, bit for bit.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  SceneObject& Owner() const { return owner_; }
  Transform* Parent() const;

  glm::mat4 LocalMatrix() const;
  glm::mat4 WorldMatrix() const;

  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& world);
  glm::vec3 LossyScale() const;

  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }

 private:
  SceneObject& owner_;
  mutable glm::vec3 madePosition_{0.0f};
  mutable glm::quat madeRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 madeScale_{1.0f};
  mutable glm::mat4 local_{1.0f};
  // Counts the local matrices made: a world matrix remembers the one it was made with.
  mutable uint64_t localMade_ = 0;
  mutable glm::mat4 world_{1.0f};
  mutable glm::mat4 madeParentWorld_{1.0f};
  mutable const Transform* madeParent_ = nullptr;
  mutable uint64_t worldLocalMade_ = 0;
};

}  // namespace engine

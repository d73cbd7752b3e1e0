/*
 * Moves values between local and world space by asking up the chain of parents on each call, and
 * caches the local and world matrices. The local fields are public and can be written without a
 * setter, so the caches detect a change by comparison, not by a dirty flag.
 */
#include "engine/transform.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene_object.h"

namespace engine {

Transform* Transform::Parent() const {
  SceneObject* p = owner_.Parent();
  return p ? &p->GetTransform() : nullptr;
}

namespace {
// Compares bytes, so a NaN field equals itself and is not remade on each call, while 0 and -0
// count as different.
template <class T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

glm::mat4 Transform::LocalMatrix() const {
  if (localMade_ && Same(localPosition, madePosition_) && Same(localRotation, madeRotation_) &&
      Same(localScale, madeScale_))
    return local_;
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
  m *= glm::mat4_cast(localRotation);
  local_ = glm::scale(m, localScale);
  madePosition_ = localPosition;
  madeRotation_ = localRotation;
  madeScale_ = localScale;
  ++localMade_;
  return local_;
}

glm::mat4 Transform::WorldMatrix() const {
  Transform* p = Parent();
  if (!p) return LocalMatrix();
  const glm::mat4 parent = p->WorldMatrix();
  // Called for its effect: it brings local_ and localMade_ up to date for the test and product
  // below.
  LocalMatrix();
  if (madeParent_ == p && worldLocalMade_ == localMade_ && Same(parent, madeParentWorld_))
    return world_;
  world_ = parent * local_;
  madeParentWorld_ = parent;
  madeParent_ = p;
  worldLocalMade_ = localMade_;
  return world_;
}

glm::vec3 Transform::Position() const {
  Transform* p = Parent();
  return p ? glm::vec3(p->WorldMatrix() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
  Transform* p = Parent();
  localPosition = p ? glm::vec3(glm::inverse(p->WorldMatrix()) * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::Rotation() const {
  Transform* p = Parent();
  return p ? p->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
  Transform* p = Parent();
  localRotation = p ? glm::inverse(p->Rotation()) * world : world;
}

// Multiplies axis by axis and ignores rotation, so it is exact only while no rotated child sits
// under uneven scale.
glm::vec3 Transform::LossyScale() const {
  Transform* p = Parent();
  return p ? p->LossyScale() * localScale : localScale;
}

}  // namespace engine

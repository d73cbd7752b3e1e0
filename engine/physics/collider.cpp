/*
 * Ties colliders to their App's physics world and describes their shapes to it. Enabling adds a
 * collider and disabling removes it; in between, the world's side of it lives in the ColliderState
 * that the collider owns. Each subclass only copies its fields into a ColliderShape.
 */
#include "engine/physics/collider.h"

#include "engine/app.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"

namespace engine {

Collider::Collider() : state_(std::make_unique<ColliderState>()) {}

Collider::~Collider() {
  if (state_->registered) PhysicsWorld::Of(GetApp()).Remove(*this);
}

void Collider::OnEnable() {
  PhysicsWorld::Of(GetApp()).Add(*this);
}

void Collider::OnDisable() {
  PhysicsWorld::Of(GetApp()).Remove(*this);
}

Rigidbody* Collider::AttachedRigidbody() const {
  // While registered, the answer is the owner stored in the state; otherwise the nearest active
  // body is searched for from this object upwards.
  if (state_->registered) return state_->owner;
  for (SceneObject* o = &GetObject(); o; o = o->Parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) return rb;
  return nullptr;
}

namespace {
void Bounds(const Collider& c, btVector3& lo, btVector3& hi) {
  glm::vec3 p;
  glm::quat q;
  ColliderWorldPose(c, p, q);
  const ColliderState& s = c.State();
  if (s.shape.shape) {
    s.shape.shape->getAabb(ToBt(p, q), lo, hi);
    return;
  }
  // With no built shape yet, a temporary one is made from the current fields and scale, and freed
  // on return.
  BuiltShape shape = MakeShape(c.Shape(), c.GetTransform().LossyScale(), false);
  shape.shape->getAabb(ToBt(p, q), lo, hi);
}
}  // namespace

glm::vec3 Collider::BoundsMin() const {
  btVector3 lo, hi;
  Bounds(*this, lo, hi);
  return ToGlm(lo);
}

glm::vec3 Collider::BoundsMax() const {
  btVector3 lo, hi;
  Bounds(*this, lo, hi);
  return ToGlm(hi);
}

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

ColliderShape MeshCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Mesh;
  // Shapes compare meshes by pointer, so editing the same Mesh in place still compares equal.
  s.mesh = sharedMesh;
  s.convex = convex;
  return s;
}

}  // namespace engine

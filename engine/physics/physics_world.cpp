/*
 * Keeps a Bullet world in step with the scene's colliders, bodies and joints, steps it and reports
 * contacts to listeners. Registration changes are picked up by Resolve, which assigns colliders to
 * bodies and then builds bodies and joints. Simulate copies transforms into Bullet, steps once,
 * writes moved bodies back and sends events last. Triggers and colliders without a body get a
 * Bullet object of their own, while a body's solid colliders become children of its compound.
 * Bullet holds raw pointers to shapes and proxies kept in the components' state, so objects must
 * leave the world before that state is freed.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

// Floor for scale factors and shape dimensions, which keeps flattened objects from producing
// zero-sized Bullet shapes.
constexpr float kMinScale = 1e-3f;
constexpr float kContactDistance = 0.005f;

struct WorldHolder {
  std::unique_ptr<PhysicsWorld> world;
};

// Mirrored axes count by size and collapsed ones get the floor: (-2, 0, 1) becomes (2, 0.001, 1).
// Rebuild checks compare scales through this, so a mere change of sign rebuilds nothing.
glm::vec3 SafeScale(glm::vec3 s) {
  for (int i = 0; i < 3; ++i) s[i] = std::max(std::abs(s[i]), kMinScale);
  return s;
}

// No tolerance: it tells whether a transform was changed since the stored pose, which works
// because WriteBack stores the values it reads back.
bool SamePose(const glm::vec3& p, const glm::quat& q, const glm::vec3& p2, const glm::quat& q2) {
  return p == p2 && q == q2;
}

int Depth(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++d;
  return d;
}

bool Live(const Component& c) {
  return !c.IsDestroyed() && c.IsActiveAndEnabled();
}

}  // namespace

// The centre takes the same floored scale that MakeShape gives the shape. SyncStandalone repeats
// this formula on its own poses, so a change here has to be made there too.
void ColliderWorldPose(const Collider& c, glm::vec3& pos, glm::quat& rot) {
  const Transform& t = c.GetTransform();
  rot = t.Rotation();
  const glm::vec3 scale = SafeScale(t.LossyScale());
  pos = t.Position() + rot * (c.Shape().center * scale);
}

// Builds the Bullet shape with the scale baked into its dimensions. The result also owns what the
// shape points to: a triangle mesh shape refers to the triangle array, and that to the vertex and
// index buffers, so these have to live as long as the shape.
BuiltShape MakeShape(const ColliderShape& s, const glm::vec3& rawScale, bool forDynamic) {
  BuiltShape out;
  const glm::vec3 scale = SafeScale(rawScale);
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      // `size` is the full edge length, Bullet wants half extents: (2, 1, 0) at scale 1 gives (1,
      // 0.5, 0.001).
      out.shape = std::make_unique<btBoxShape>(
          ToBt(glm::max(glm::abs(s.size) * scale * 0.5f, glm::vec3(kMinScale))));
      break;
    case ColliderShape::Kind::Sphere: {
      float k = std::max({scale.x, scale.y, scale.z});
      out.shape = std::make_unique<btSphereShape>(std::max(s.radius * k, kMinScale));
      break;
    }
    case ColliderShape::Kind::Capsule: {
      const int axis = std::clamp(s.direction, 0, 2);
      // The radius follows the larger of the two axes across the capsule. `height` includes both
      // caps and Bullet's does not. Along y with radius 0.5, height 2 and scale (1, 2, 3), r is
      // 1.5 and cyl is 4 - 3 = 1; a height of 1 would give 0, a sphere.
      float across = 0;
      for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, scale[i]);
      const float r = std::max(s.radius * across, kMinScale);
      const float cyl = std::max(s.height * scale[axis] - 2 * r, 0.0f);
      if (axis == 0)
        out.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (axis == 2)
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      else
        out.shape = std::make_unique<btCapsuleShape>(r, cyl);
      break;
    }
    case ColliderShape::Kind::Mesh: {
      const Mesh* m = s.mesh.get();
      if (!m || m->positions.empty() || m->indices.size() < 3) {
        out.shape = std::make_unique<btSphereShape>(kMinScale);
        break;
      }
      // Bullet's triangle mesh shape is not meant for dynamic bodies, so these get the convex hull
      // even when `convex` is off.
      if (s.convex || forDynamic) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& p : m->positions) hull->addPoint(ToBt(p * scale), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        out.shape = std::move(hull);
        break;
      }
      for (const glm::vec3& p : m->positions) {
        glm::vec3 q = p * scale;
        out.vertices.insert(out.vertices.end(), {q.x, q.y, q.z});
      }
      const size_t n = m->positions.size();
      for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
        // Triangles with an index past the vertices are dropped, since Bullet would read outside
        // the buffer.
        if (m->indices[i] >= n || m->indices[i + 1] >= n || m->indices[i + 2] >= n) continue;
        out.indices.insert(out.indices.end(),
                           {static_cast<int>(m->indices[i]), static_cast<int>(m->indices[i + 1]),
                            static_cast<int>(m->indices[i + 2])});
      }
      if (out.indices.empty()) {
        out.shape = std::make_unique<btSphereShape>(kMinScale);
        break;
      }
      // The array stores pointers into out.vertices and out.indices, so neither may grow from here
      // on. Moving `out` keeps the vectors' heap buffers in place.
      out.triangles = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(out.indices.size() / 3), out.indices.data(), 3 * sizeof(int),
          static_cast<int>(out.vertices.size() / 3), out.vertices.data(), 3 * sizeof(btScalar));
      auto tri = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true);
      tri->setMargin(0);
      out.shape = std::move(tri);
      break;
    }
  }
  return out;
}

// --- Impl

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : world(w) {
  dynamics = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  filter.impl = this;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  for (uint32_t& row : layerMatrix) row = kAllLayers;
}

// Joints go first because their constraints refer to the bodies. DestroyStandalone leaves the
// shapes of compound parts alone, and DestroyBody frees those after the body.
PhysicsWorld::Impl::~Impl() {
  for (auto& [id, j] : joints) DestroyJoint(*j);
  for (auto& [id, c] : colliders) DestroyStandalone(*c);
  for (auto& [id, b] : bodies) DestroyBody(*b);
}

bool PhysicsWorld::Impl::LayersCollide(int a, int b) const {
  // A layer outside 0..31 has no row or bit in the matrix and collides with everything.
  if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) return true;
  return (layerMatrix[a] & LayerBit(b)) != 0;
}

bool PhysicsWorld::Impl::SeesTriggers(QueryTriggerInteraction q) const {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && world.queriesHitTriggers);
}

// Decides whether two objects may form a pair. Two triggers, objects of one body and pairs in
// which nothing could react are refused; the layer matrix settles the rest. Objects without a
// ProxyInfo are let through.
bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* pa,
                                                         btBroadphaseProxy* pb) const {
  auto* oa = static_cast<btCollisionObject*>(pa->m_clientObject);
  auto* ob = static_cast<btCollisionObject*>(pb->m_clientObject);
  auto* a = static_cast<ProxyInfo*>(oa->getUserPointer());
  auto* b = static_cast<ProxyInfo*>(ob->getUserPointer());
  if (!a || !b) return true;
  const bool trigA = a->kind == ProxyInfo::Kind::Trigger;
  const bool trigB = b->kind == ProxyInfo::Kind::Trigger;
  if (trigA && trigB) return false;
  // Covers a body's own triggers too: their proxy names the owner, so they do not fire on the body
  // they ride on.
  if (a->body && a->body == b->body) return false;
  // Reads the mode the Bullet body was built with, not the component's current isKinematic;
  // BuildBody sets it before adding the body to the world.
  auto dynamicBody = [](const ProxyInfo* p) {
    return p->kind == ProxyInfo::Kind::Body && p->body && !p->body->State().builtKinematic;
  };
  auto hasBody = [](const ProxyInfo* p) { return p->body != nullptr; };
  if (trigA || trigB) {
    // A trigger needs a body on one side.
    if (!hasBody(a) && !hasBody(b)) return false;
  } else if (!dynamicBody(a) && !dynamicBody(b)) {
    return false;
  }
  // Layers: a body's compound children are checked per contact; here the first part decides.
  auto layerOf = [](const ProxyInfo* p) {
    if (p->collider) return p->collider->layer;
    if (p->body && !p->body->State().parts.empty()) return p->body->State().parts.front()->layer;
    return 0;
  };
  return impl->LayersCollide(layerOf(a), layerOf(b));
}

// Maps a Bullet object and child index back to a collider. For a body the index is a position in
// `parts`, which matches the compound's children because BuildBody adds them in that order. An
// index out of range, such as -1 for no child, falls back to the first part.
Collider* PhysicsWorld::Impl::ColliderOf(const btCollisionObject* o, int childIndex) const {
  auto* p = static_cast<const ProxyInfo*>(o->getUserPointer());
  if (!p) return nullptr;
  if (p->collider) return p->collider;
  if (p->body) {
    const auto& parts = p->body->State().parts;
    if (childIndex >= 0 && childIndex < static_cast<int>(parts.size())) return parts[childIndex];
    if (!parts.empty()) return parts.front();
  }
  return nullptr;
}

Rigidbody* PhysicsWorld::Impl::BodyOf(const btCollisionObject* o) const {
  auto* p = static_cast<const ProxyInfo*>(o->getUserPointer());
  return p ? p->body : nullptr;
}

bool PhysicsWorld::Impl::QueryPasses(const Collider* c, uint32_t mask, bool triggers) const {
  if (!c) return false;
  if (c->isTrigger && !triggers) return false;
  return (LayerBit(c->layer) & mask) != 0;
}

// For a body one passing part is enough, so the caller has to test the part that was hit again
// with QueryPasses.
bool PhysicsWorld::Impl::ObjectMayPass(const btCollisionObject* o, uint32_t mask,
                                       bool triggers) const {
  auto* p = static_cast<const ProxyInfo*>(o->getUserPointer());
  if (!p) return false;
  if (p->collider) return QueryPasses(p->collider, mask, triggers);
  if (!p->body) return false;
  // Layers are read now: a part may have changed its layer since the body was built.
  for (const Collider* part : p->body->State().parts)
    if (QueryPasses(part, mask, triggers)) return true;
  return false;
}

void PhysicsWorld::Impl::DestroyStandalone(Collider& c) {
  ColliderState& s = c.State();
  if (s.object) {
    dynamics->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  // The shape of a compound part is still in use by its body, so it stays until DestroyBody.
  if (!s.builtAsPart) s.shape = {};
  s.hasPose = false;
  s.synced = false;
}

// Gives a static collider or a trigger its own collision object. The built fields record the
// inputs, which SyncStandalone compares with the component to find out when to rebuild. `owner`
// has to be set beforehand because the proxy copies it.
void PhysicsWorld::Impl::BuildStandalone(Collider& c) {
  ColliderState& s = c.State();
  DestroyStandalone(c);
  s.builtShape = c.Shape();
  s.builtScale = c.GetTransform().LossyScale();
  s.builtTrigger = c.isTrigger;
  s.builtForDynamic = false;
  s.builtAsPart = false;
  s.shape = MakeShape(s.builtShape, s.builtScale, false);
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.shape.get());
  s.proxy.kind = c.isTrigger ? ProxyInfo::Kind::Trigger : ProxyInfo::Kind::Static;
  s.proxy.collider = &c;
  s.proxy.body = s.owner;
  s.object->setUserPointer(&s.proxy);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  s.object->setCollisionFlags(flags);
  // Bullet skips a pair when neither side is active, so the trigger stays active to keep seeing
  // bodies that have fallen asleep.
  if (c.isTrigger) s.object->setActivationState(DISABLE_DEACTIVATION);
  s.object->setFriction(c.friction);
  s.object->setRestitution(c.bounciness);
  glm::vec3 p;
  glm::quat q;
  ColliderWorldPose(c, p, q);
  s.object->setWorldTransform(ToBt(p, q));
  s.lastPos = p;
  s.lastRot = q;
  s.hasPose = true;
  dynamics->addCollisionObject(s.object.get(), 1, -1);
}

// Undoes BuildBody in dependency order: the joints that refer to the body, the body, the compound,
// then the part shapes.
void PhysicsWorld::Impl::DestroyBody(Rigidbody& b) {
  BodyState& s = b.State();
  for (auto& [id, j] : joints) {
    JointState& js = j->State();
    if (js.constraint && (js.builtA == s.body.get() || js.builtB == s.body.get())) DestroyJoint(*j);
  }
  if (s.body) {
    if (s.inWorld) dynamics->removeRigidBody(s.body.get());
    s.inWorld = false;
    s.body.reset();
  }
  s.compound.reset();
  for (Collider* c : s.parts) {
    ColliderState& cs = c->State();
    // Resolve may already have turned a former part into a standalone object, which clears
    // builtAsPart; its new shape is in use and must not be dropped here.
    if (cs.builtAsPart) {
      cs.shape = {};
      cs.builtAsPart = false;
      cs.childIndex = -1;
    }
  }
  s.parts.clear();
  s.needsBuild = true;
}

// Makes the Bullet body from the component, its transform and its solid colliders, replacing an
// earlier one. Owners must be settled first, as parts are found by `owner`. The Bullet body's
// origin lies at the centre of mass, so poses are shifted by `com` on the way in and back again in
// WriteBack.
void PhysicsWorld::Impl::BuildBody(Rigidbody& b) {
  BodyState& s = b.State();
  glm::vec3 linear(0), angular(0);
  bool hadBody = s.body != nullptr;
  // Velocities live in the Bullet body, so they are read before DestroyBody frees it.
  if (hadBody) {
    linear = ToGlm(s.body->getLinearVelocity());
    angular = ToGlm(s.body->getAngularVelocity());
  }
  DestroyBody(b);
  const Transform& t = b.GetTransform();
  const glm::vec3 bodyPos = t.Position();
  const glm::quat bodyRot = t.Rotation();
  const glm::quat invRot = glm::inverse(bodyRot);
  const bool dynamic = !b.isKinematic;
  for (auto& [id, c] : colliders) {
    ColliderState& cs = c->State();
    if (cs.owner == &b && !c->isTrigger) s.parts.push_back(c);
  }
  s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
  std::vector<glm::vec3> centres;
  std::vector<glm::quat> rotations;
  for (Collider* c : s.parts) {
    glm::vec3 p;
    glm::quat q;
    ColliderWorldPose(*c, p, q);
    centres.push_back(invRot * (p - bodyPos));
    rotations.push_back(invRot * q);
  }
  // The plain average of the part centres, whatever their sizes. With centres at x = 0 and x = 2,
  // com.x is 1 and the children are placed at -1 and 1.
  s.com = glm::vec3(0);
  if (!centres.empty()) {
    for (const glm::vec3& c : centres) s.com += c;
    s.com /= static_cast<float>(centres.size());
  }
  for (size_t i = 0; i < s.parts.size(); ++i) {
    Collider* c = s.parts[i];
    ColliderState& cs = c->State();
    cs.builtShape = c->Shape();
    cs.builtScale = c->GetTransform().LossyScale();
    cs.builtTrigger = false;
    cs.builtForDynamic = dynamic;
    cs.builtAsPart = true;
    cs.shape = MakeShape(cs.builtShape, cs.builtScale, dynamic);
    cs.childIndex = static_cast<int>(i);
    s.compound->addChildShape(ToBt(centres[i] - s.com, rotations[i]), cs.shape.shape.get());
  }
  btCollisionShape* shape = s.compound.get();
  // A body without parts still needs a shape to derive its inertia from; the no-contact flag below
  // keeps the small sphere from pushing anything.
  if (s.parts.empty()) {
    s.emptyShape = std::make_unique<btSphereShape>(0.05f);
    shape = s.emptyShape.get();
  }
  // Bullet takes zero mass to mean an immovable body, so a dynamic one gets at least 0.0001.
  const float mass = dynamic ? std::max(b.mass, 1e-4f) : 0.0f;
  btVector3 inertia(0, 0, 0);
  if (dynamic) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_linearDamping = std::clamp(b.drag, 0.0f, 1.0f);
  info.m_angularDamping = std::clamp(b.angularDrag, 0.0f, 1.0f);
  if (!s.parts.empty()) {
    info.m_friction = s.parts.front()->friction;
    info.m_restitution = s.parts.front()->bounciness;
  }
  s.body = std::make_unique<btRigidBody>(info);
  s.body->setWorldTransform(ToBt(bodyPos + bodyRot * s.com, bodyRot));
  s.proxy.kind = ProxyInfo::Kind::Body;
  s.proxy.collider = nullptr;
  s.proxy.body = &b;
  s.body->setUserPointer(&s.proxy);
  int flags = s.body->getCollisionFlags();
  if (!dynamic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    s.body->setActivationState(DISABLE_DEACTIVATION);
  }
  if (s.parts.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  s.body->setCollisionFlags(flags);
  s.builtKinematic = !dynamic;
  // The raw mass, not the floored one: with a mass of 0 the floored value would differ from the
  // component at each sync and force a rebuild.
  s.builtMass = b.mass;
  // A kinematic body without parts has nothing to collide with and stays out; a dynamic one goes
  // in even when empty, because it still falls.
  s.inWorld = dynamic || !s.parts.empty();
  if (s.inWorld) dynamics->addRigidBody(s.body.get(), 1, -1);
  // Must follow addRigidBody, which gives the body the world's gravity.
  if (!b.useGravity) s.body->setGravity(btVector3(0, 0, 0));
  s.body->setLinearFactor(btVector3(b.freezePosition.x ? 0 : 1, b.freezePosition.y ? 0 : 1,
                                    b.freezePosition.z ? 0 : 1));
  s.body->setAngularFactor(btVector3(b.freezeRotation.x ? 0 : 1, b.freezeRotation.y ? 0 : 1,
                                     b.freezeRotation.z ? 0 : 1));
  if (hadBody && dynamic) {
    s.body->setLinearVelocity(ToBt(linear));
    s.body->setAngularVelocity(ToBt(angular));
  }
  s.lastPos = bodyPos;
  s.lastRot = bodyRot;
  // Kept over a rebuild, so a kinematic body's velocity is still measured from its pose at the
  // last step.
  if (!s.hasStepPose) {
    s.stepPos = bodyPos;
    s.stepRot = bodyRot;
    s.hasStepPose = true;
  }
  s.depth = Depth(b.GetObject());
  s.needsBuild = false;
}

void PhysicsWorld::Impl::DestroyJoint(Joint& j) {
  JointState& s = j.State();
  if (s.constraint) {
    dynamics->removeConstraint(s.constraint.get());
    s.constraint.reset();
  }
  s.builtA = s.builtB = nullptr;
}

// Makes the constraint from the present poses, so a rebuilt joint takes the pose of that moment as
// its rest pose. If a needed body is missing or not in the world there is no constraint, and the
// next full Resolve tries again.
void PhysicsWorld::Impl::BuildJoint(Joint& j) {
  DestroyJoint(j);
  Rigidbody* a = j.GetObject().GetComponent<Rigidbody>();
  if (!a || !a->State().body || !a->State().inWorld) return;
  Rigidbody* b = j.connectedBody;
  if (b && (!b->State().body || !b->State().registered || !b->State().inWorld)) return;
  btRigidBody* ba = a->State().body.get();
  btRigidBody* bb = b ? b->State().body.get() : nullptr;
  const Transform& t = j.GetTransform();
  const glm::vec3 worldAnchor = glm::vec3(t.WorldMatrix() * glm::vec4(j.anchor, 1));
  glm::vec3 axis =
      t.Rotation() * (glm::length(j.axis) > 1e-6f ? glm::normalize(j.axis) : glm::vec3(0, 1, 0));
  // A frame at the anchor whose x axis is the joint axis (Bullet's twist and hinge axes).
  glm::vec3 x = glm::normalize(axis);
  // The helper must not be nearly parallel to x or the cross product would vanish. For x = (0, 1,
  // 0) it is (1, 0, 0), which gives z = (0, 0, -1) and y = (1, 0, 0).
  glm::vec3 helper = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  glm::vec3 z = glm::normalize(glm::cross(x, helper));
  glm::vec3 y = glm::cross(z, x);
  glm::quat frameRot = glm::quat_cast(glm::mat3(x, y, z));
  btTransform world = ToBt(worldAnchor, frameRot);
  // One world frame written in the space of each body; without a connected body the second stays
  // in world space.
  btTransform inA = ba->getWorldTransform().inverse() * world;
  btTransform inB = bb ? bb->getWorldTransform().inverse() * world : world;
  std::unique_ptr<btTypedConstraint> c;
  switch (j.kind) {
    case Joint::Kind::Fixed:
      c = bb ? std::make_unique<btFixedConstraint>(*ba, *bb, inA, inB)
             : std::make_unique<btFixedConstraint>(*ba, btTypedConstraint::getFixedBody(), inA,
                                                   inB);
      break;
    case Joint::Kind::Ball:
      c = bb ? std::make_unique<btPoint2PointConstraint>(*ba, *bb, inA.getOrigin(), inB.getOrigin())
             : std::make_unique<btPoint2PointConstraint>(*ba, inA.getOrigin());
      break;
    case Joint::Kind::Hinge: {
      auto h = bb ? std::make_unique<btHingeConstraint>(*ba, *bb, inA, inB)
                  : std::make_unique<btHingeConstraint>(*ba, inA);
      if (j.lowLimit <= j.highLimit)
        h->setLimit(glm::radians(j.lowLimit), glm::radians(j.highLimit));
      c = std::move(h);
      break;
    }
    case Joint::Kind::ConeTwist: {
      auto ct = bb ? std::make_unique<btConeTwistConstraint>(*ba, *bb, inA, inB)
                   : std::make_unique<btConeTwistConstraint>(*ba, inA);
      ct->setLimit(glm::radians(j.swingLimit), glm::radians(j.swingLimit),
                   glm::radians(j.twistLimit));
      c = std::move(ct);
      break;
    }
  }
  // The second argument disables collisions between the linked bodies, hence the negation.
  dynamics->addConstraint(c.get(), !j.enableCollision);
  j.State().constraint = std::move(c);
  j.State().builtA = ba;
  j.State().builtB = bb;
}

// Brings Bullet's objects into line with the registered components. The order matters: owners
// decide which parts a body has, and joints need the final body pointers.
void PhysicsWorld::Impl::Resolve() {
  if (!structureDirty) return;
  structureDirty = false;
  ++structureVersion;
  // Owners: the nearest registered body on the collider's object or above it.
  // By instance id: the order bodies enter Bullet must not depend on addresses.
  std::map<int, Rigidbody*> changedBodies;
  for (auto& [id, c] : colliders) {
    Rigidbody* owner = nullptr;
    for (SceneObject* o = &c->GetObject(); o && !owner; o = o->Parent())
      if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->State().registered) owner = rb;
    ColliderState& s = c->State();
    const bool wasPart = s.builtAsPart;
    // A part is a solid collider with a registered body at or above it. There is work to do if the
    // owner or this role changed, or if a standalone collider has no object yet.
    const bool isPart = owner && !c->isTrigger;
    if (s.owner != owner || wasPart != isPart || (!isPart && !s.object)) {
      // Both the body that loses the part and the one that gains it are rebuilt, since a compound
      // is made as a whole.
      if (s.owner && wasPart) changedBodies[s.owner->GetInstanceID()] = s.owner;
      if (owner && isPart) changedBodies[owner->GetInstanceID()] = owner;
      if (!wasPart) DestroyStandalone(*c);
      s.owner = owner;
      if (!isPart) BuildStandalone(*c);
    }
  }
  for (auto& [id, b] : bodies) {
    BodyState& s = b->State();
    if (s.needsBuild || !s.body) changedBodies[id] = b;
    // A part that left (unregistered) drops out.
    for (Collider* c : s.parts)
      if (!c->State().registered) changedBodies[id] = b;
  }
  for (auto& [id, b] : changedBodies)
    if (b->State().registered) BuildBody(*b);
  for (auto& [id, j] : joints) {
    JointState& s = j->State();
    Rigidbody* a = j->GetObject().GetComponent<Rigidbody>();
    btRigidBody* wantA = a && a->State().registered ? a->State().body.get() : nullptr;
    btRigidBody* wantB = j->connectedBody && j->connectedBody->State().registered
                             ? j->connectedBody->State().body.get()
                             : nullptr;
    // A constraint dropped by DestroyBody shows up as null here; the pointers catch a connected
    // body that was swapped or removed.
    if (!s.constraint || s.builtA != wantA || s.builtB != wantB) BuildJoint(*j);
  }
}

namespace {
// Compares bytes: a NaN equals itself, unlike with ==, and -0 differs from 0. A mismatch just
// costs a fresh pose.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

// Moves a standalone object to its collider's current pose, or rebuilds it if shape, trigger flag
// or scale changed. With the pose cache on, a collider under a parent is first compared with the
// inputs of its last sync, and a bit-for-bit match ends the work early.
void PhysicsWorld::Impl::SyncStandalone(Collider& c) {
  ColliderState& s = c.State();
  if (!s.object) return;
  const Transform& t = c.GetTransform();
  CachedPose fresh;
  const CachedPose* pose = nullptr;
  const Transform* parent = poseCacheOn ? t.Parent() : nullptr;
  const CachedPose* up = parent ? &PoseOf(*parent) : nullptr;
  if (up && s.synced && s.syncedParent == parent && SameBits(t.localPosition, s.syncedPosition) &&
      SameBits(t.localRotation, s.syncedRotation) && SameBits(t.localScale, s.syncedScale) &&
      SameBits(up->matrix, s.syncedParentMatrix) &&
      SameBits(up->rotation, s.syncedParentRotation) && SameBits(up->scale, s.syncedParentScale) &&
      c.isTrigger == s.builtTrigger && c.Shape() == s.builtShape)
    return;
  if (up) {
    // The collider's own pose from its parent's, without a matrix of its own.
    fresh.position = glm::vec3(up->matrix * glm::vec4(t.localPosition, 1));
    fresh.rotation = up->rotation * t.localRotation;
    fresh.scale = up->scale * t.localScale;
    pose = &fresh;
  } else if (poseCacheOn) {
    pose = &PoseOf(t);
  } else {
    // With the cache off, as after WriteBack, the pose is read from the transform itself.
    fresh.position = t.Position();
    fresh.rotation = t.Rotation();
    fresh.scale = t.LossyScale();
    pose = &fresh;
  }
  s.synced = false;
  const ColliderShape shape = c.Shape();
  if (shape != s.builtShape || c.isTrigger != s.builtTrigger ||
      SafeScale(pose->scale) != SafeScale(s.builtScale)) {
    // The object is rebuilt at once, but a cleared trigger flag can also turn the collider into a
    // part of its body, so Resolve has to look at it again.
    structureDirty = true;
    DestroyStandalone(c);
    BuildStandalone(c);
    return;
  }
  const glm::quat q = pose->rotation;
  const glm::vec3 p = pose->position + q * (shape.center * SafeScale(pose->scale));
  if (up) {
    s.synced = true;
    s.syncedParent = parent;
    s.syncedPosition = t.localPosition;
    s.syncedRotation = t.localRotation;
    s.syncedScale = t.localScale;
    s.syncedParentMatrix = up->matrix;
    s.syncedParentRotation = up->rotation;
    s.syncedParentScale = up->scale;
  }
  if (s.hasPose && SamePose(p, q, s.lastPos, s.lastRot)) return;
  s.object->setWorldTransform(ToBt(p, q));
  // Setting the transform does not move the broadphase box; queries and pair finding would go on
  // using the old place.
  dynamics->updateSingleAabb(s.object.get());
  s.lastPos = p;
  s.lastRot = q;
  s.hasPose = true;
}

// Carries settings and transform into Bullet, rebuilding the body first if its mass, kinematic
// mode or a part's shape or scale changed. `forStep` marks the sync right before a step, which
// uses up the move targets and measures kinematic velocity.
void PhysicsWorld::Impl::SyncBodyPose(Rigidbody& b, float dt, bool forStep) {
  BodyState& s = b.State();
  if (!s.body) return;
  // Changed settings or shapes rebuild the body.
  bool rebuild = b.isKinematic != s.builtKinematic || b.mass != s.builtMass;
  for (Collider* c : s.parts) {
    const ColliderState& cs = c->State();
    if (c->Shape() != cs.builtShape ||
        SafeScale(c->GetTransform().LossyScale()) != SafeScale(cs.builtScale)) {
      rebuild = true;
      break;
    }
  }
  if (rebuild) BuildBody(b);
  // Taken after the possible rebuild, which replaces the Bullet body.
  btRigidBody& body = *s.body;
  body.setLinearFactor(btVector3(b.freezePosition.x ? 0 : 1, b.freezePosition.y ? 0 : 1,
                                 b.freezePosition.z ? 0 : 1));
  body.setAngularFactor(btVector3(b.freezeRotation.x ? 0 : 1, b.freezeRotation.y ? 0 : 1,
                                  b.freezeRotation.z ? 0 : 1));
  body.setGravity(b.useGravity ? ToBt(world.Gravity()) : btVector3(0, 0, 0));
  body.setDamping(std::clamp(b.drag, 0.0f, 1.0f), std::clamp(b.angularDrag, 0.0f, 1.0f));
  Transform& t = b.GetTransform();
  if (s.movePosition) t.SetPosition(*s.movePosition);
  if (s.moveRotation) t.SetRotation(*s.moveRotation);
  // Read before the targets are reset. A sync outside a step applies them but leaves them in place
  // for the step.
  const bool moved = s.movePosition || s.moveRotation;
  if (forStep) {
    s.movePosition.reset();
    s.moveRotation.reset();
  }
  const glm::vec3 pos = t.Position();
  const glm::quat rot = t.Rotation();
  if (s.builtKinematic) {
    if (forStep && dt > 0) {
      // Moving 0.1 units with dt 0.02 gives 5 units per second. It is worked out at each step, so
      // a body that stopped gets zero again.
      s.kinematicVelocity = (pos - s.stepPos) / dt;
      glm::quat d = rot * glm::inverse(s.stepRot);
      // q and -q are the same rotation; w >= 0 gives the shorter turn. A quarter turn has w =
      // 0.7071, so the angle is 1.5708, and dt 0.02 makes that about 78.5 radians per second.
      if (d.w < 0) d = -d;
      const float angle = 2 * std::acos(std::clamp(d.w, -1.0f, 1.0f));
      const glm::vec3 axis(d.x, d.y, d.z);
      const float len = glm::length(axis);
      s.kinematicAngular = len > 1e-7f ? axis / len * (angle / dt) : glm::vec3(0);
      s.stepPos = pos;
      s.stepRot = rot;
      body.setLinearVelocity(ToBt(s.kinematicVelocity));
      body.setAngularVelocity(ToBt(s.kinematicAngular));
      body.setInterpolationLinearVelocity(ToBt(s.kinematicVelocity));
      body.setInterpolationAngularVelocity(ToBt(s.kinematicAngular));
    }
    if (!SamePose(pos, rot, s.lastPos, s.lastRot) || moved) {
      btTransform tr = ToBt(pos + rot * s.com, rot);
      body.setWorldTransform(tr);
      body.setInterpolationWorldTransform(tr);
      // A body kept out of the world has no broadphase entry. The dynamic branch needs no such
      // test, because BuildBody puts dynamic bodies in regardless of parts.
      if (s.inWorld) dynamics->updateSingleAabb(&body);
      s.lastPos = pos;
      s.lastRot = rot;
    }
  } else if (!SamePose(pos, rot, s.lastPos, s.lastRot) || moved) {
    btTransform tr = ToBt(pos + rot * s.com, rot);
    body.setWorldTransform(tr);
    body.setInterpolationWorldTransform(tr);
    // Wakes a sleeping body, which would otherwise stay where it was put, even in mid-air.
    body.activate(true);
    dynamics->updateSingleAabb(&body);
    s.lastPos = pos;
    s.lastRot = rot;
  }
}

// Works out a world pose from the parent's and remembers it, so colliders under one parent share
// the work up the chain. Results hold while no transform changes, which is why SyncAll empties the
// cache before and after use.
const PhysicsWorld::Impl::CachedPose& PhysicsWorld::Impl::PoseOf(const Transform& t) {
  if (&t == lastPoseOf) return *lastPose;
  auto it = poseCache.find(&t);
  if (it != poseCache.end()) {
    lastPoseOf = &t;
    lastPose = &it->second;
    return it->second;
  }
  CachedPose pose;
  if (const Transform* parent = t.Parent()) {
    const CachedPose& up = PoseOf(*parent);
    pose.matrix = up.matrix * t.LocalMatrix();
    pose.rotation = up.rotation * t.localRotation;
    pose.scale = up.scale * t.localScale;
  } else {
    pose.matrix = t.LocalMatrix();
    pose.rotation = t.localRotation;
    pose.scale = t.localScale;
  }
  pose.position = glm::vec3(pose.matrix[3]);
  const CachedPose& made = poseCache.emplace(&t, pose).first->second;
  lastPoseOf = &t;
  lastPose = &made;
  return made;
}

// Bodies go before colliders because SyncBodyPose may write move targets to transforms, which
// carries the colliders below along.
void PhysicsWorld::Impl::SyncAll(float dt, bool forStep) {
  Resolve();
  for (Rigidbody* b : BodyList()) SyncBodyPose(*b, dt, forStep);
  // Nothing moves objects while the colliders are synced: each pose is worked out once.
  poseCache.clear();
  lastPoseOf = nullptr;
  poseCacheOn = true;
  for (Collider* c : ColliderList()) SyncStandalone(*c);
  poseCacheOn = false;
  poseCache.clear();
  lastPoseOf = nullptr;
  // Syncing a collider may have marked the structure dirty, for example when a trigger became
  // solid.
  Resolve();
}

const std::vector<Collider*>& PhysicsWorld::Impl::ColliderList() {
  if (listsDirty) {
    colliderList.clear();
    bodyList.clear();
    for (auto& [id, c] : colliders) colliderList.push_back(c);
    for (auto& [id, b] : bodies) bodyList.push_back(b);
    listsDirty = false;
  }
  return colliderList;
}

const std::vector<Rigidbody*>& PhysicsWorld::Impl::BodyList() {
  ColliderList();
  return bodyList;
}

// Copies the poses of awake dynamic bodies to their transforms, parents first: setting a parent's
// pose moves its children, so a child written earlier would be dragged from its simulated place.
void PhysicsWorld::Impl::WriteBack() {
  std::vector<Rigidbody*> moving;
  for (Rigidbody* b : BodyList()) {
    BodyState& s = b->State();
    if (s.body && !s.builtKinematic && s.body->isActive()) moving.push_back(b);
  }
  std::stable_sort(moving.begin(), moving.end(),
                   [](Rigidbody* a, Rigidbody* b) { return a->State().depth < b->State().depth; });
  for (Rigidbody* b : moving) {
    BodyState& s = b->State();
    const btTransform& tr = s.body->getWorldTransform();
    const glm::quat rot = ToGlm(tr.getRotation());
    const glm::vec3 pos = ToGlm(tr.getOrigin()) - rot * s.com;
    Transform& t = b->GetTransform();
    if (Transform* parent = t.Parent()) {
      glm::vec3 ps = parent->LossyScale();
      if (std::abs(ps.x * ps.y * ps.z) < 1e-9f) continue;  // a parent shrunk to nothing
    }
    t.SetPosition(pos);
    t.SetRotation(rot);
    // Going through a parent's space rounds the values; storing `pos` itself would make the next
    // sync see a move and wake the body.
    s.lastPos = t.Position();
    s.lastRot = t.Rotation();
  }
}

// Turns Bullet's contact manifolds into enter, stay and exit calls. The pairs touching now are
// compared with `pairs` from the previous step, and the new set is stored before the first
// listener runs.
void PhysicsWorld::Impl::CollectEvents() {
  std::map<PairKey, PairData> now;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    auto* pa = static_cast<const ProxyInfo*>(oa->getUserPointer());
    auto* pb = static_cast<const ProxyInfo*>(ob->getUserPointer());
    if (!pa || !pb) continue;
    const bool trigger =
        pa->kind == ProxyInfo::Kind::Trigger || pb->kind == ProxyInfo::Kind::Trigger;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // A solid pair with a gap of 0.003 still counts as touching, so small gaps do not cause
      // exits; a trigger needs a real touch or overlap.
      if (pt.getDistance() > (trigger ? 0.0f : kContactDistance)) continue;
      Collider* ca = ColliderOf(oa, pt.m_index0);
      Collider* cb = ColliderOf(ob, pt.m_index1);
      if (!ca || !cb || ca == cb) continue;
      // The broadphase filter looked at a body's first part alone; here the layers of the two
      // touching parts are tested.
      if (!LayersCollide(ca->layer, cb->layer)) continue;
      // The lower id comes first, so a pair has one key whichever way round Bullet lists it. With
      // ids 9 for A and 4 for B the key is {4, 9} and `first` is B's collider.
      bool swap = ca->GetInstanceID() > cb->GetInstanceID();
      PairKey key = swap ? PairKey{cb->GetInstanceID(), ca->GetInstanceID()}
                         : PairKey{ca->GetInstanceID(), cb->GetInstanceID()};
      PairData& d = now[key];
      d.trigger = trigger;
      if (trigger) continue;
      Collider* first = swap ? cb : ca;
      Collider* second = swap ? ca : cb;
      const btCollisionObject* firstObj = swap ? ob : oa;
      const btCollisionObject* secondObj = swap ? oa : ob;
      // Bullet's normal points from B towards A.
      glm::vec3 normalOnB = ToGlm(pt.m_normalWorldOnB);
      // Points towards `first`, so it is flipped when B is first. `ba` gets the negated normal and
      // impulse, as seen from the other side.
      glm::vec3 nFirst = swap ? -normalOnB : normalOnB;
      ContactPoint cp{ToGlm(pt.getPositionWorldOnB()), nFirst, pt.getDistance()};
      d.ab.thisCollider = first;
      d.ab.collider = second;
      d.ab.rigidbody = BodyOf(secondObj);
      d.ab.contacts.push_back(cp);
      d.ba.thisCollider = second;
      d.ba.collider = first;
      d.ba.rigidbody = BodyOf(firstObj);
      d.ba.contacts.push_back({cp.point, -cp.normal, cp.separation});
      const glm::vec3 imp = nFirst * pt.getAppliedImpulse();
      d.ab.impulse += imp;
      d.ba.impulse -= imp;
      auto velocityOf = [](const btCollisionObject* o, const btVector3& at) {
        const btRigidBody* rb = btRigidBody::upcast(o);
        return rb ? ToGlm(rb->getVelocityInLocalPoint(at - rb->getCenterOfMassPosition()))
                  : glm::vec3(0);
      };
      // The other side's velocity minus this one's at the contact, taken after the step. With
      // several points the last one's value stays.
      glm::vec3 rel = velocityOf(secondObj, pt.getPositionWorldOnB()) -
                      velocityOf(firstObj, pt.getPositionWorldOnB());
      d.ab.relativeVelocity = rel;
      d.ba.relativeVelocity = -rel;
    }
  }
  // Events in key order: exits, then enters and stays.
  enum class Phase { Enter, Stay, Exit };
  struct Event {
    PairKey key;
    Phase phase;
    PairData data;
  };
  std::vector<Event> events;
  for (auto& [key, d] : pairs)
    if (!now.count(key)) events.push_back({key, Phase::Exit, d});
  for (auto& [key, d] : now)
    events.push_back({key, pairs.count(key) ? Phase::Stay : Phase::Enter, d});
  pairs = std::move(now);

  // By id and not by stored pointer, as a listener may have removed the collider since the event
  // was recorded.
  auto find = [&](int id) -> Collider* {
    auto it = colliders.find(id);
    return it == colliders.end() ? nullptr : it->second;
  };
  auto listenersOf = [](Collider& c) {
    std::vector<Component*> out;
    auto add = [&](SceneObject& o) {
      for (auto& comp : o.Components())
        if (Live(*comp)) out.push_back(comp.get());
    };
    add(c.GetObject());
    if (Rigidbody* rb = c.AttachedRigidbody(); rb && &rb->GetObject() != &c.GetObject())
      add(rb->GetObject());
    return out;
  };
  for (Event& e : events) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = find(side == 0 ? e.key.a : e.key.b);
      Collider* other = find(side == 0 ? e.key.b : e.key.a);
      // Both colliders must still be registered, so removing a touching collider brings no exit
      // call.
      if (!self || !other || !self->State().registered || !other->State().registered) continue;
      for (Component* comp : listenersOf(*self)) {
        // Checked again for each listener, because an earlier one may have destroyed this
        // component or removed the other collider.
        if (comp->IsDestroyed() || !other->State().registered) continue;
        if (e.data.trigger) {
          auto* l = dynamic_cast<ITriggerListener*>(comp);
          if (!l) continue;
          if (e.phase == Phase::Enter) l->OnTriggerEnter(*other);
          if (e.phase == Phase::Stay) l->OnTriggerStay(*other);
          if (e.phase == Phase::Exit) l->OnTriggerExit(*other);
        } else {
          auto* l = dynamic_cast<ICollisionListener*>(comp);
          if (!l) continue;
          const Collision& col = side == 0 ? e.data.ab : e.data.ba;
          if (e.phase == Phase::Enter) l->OnCollisionEnter(col);
          if (e.phase == Phase::Stay) l->OnCollisionStay(col);
          if (e.phase == Phase::Exit) l->OnCollisionExit(col);
        }
      }
    }
  }
}

// --- PhysicsWorld

PhysicsWorld& PhysicsWorld::Of(App& app) {
  auto& holder = app.State<WorldHolder>();
  if (!holder.world) holder.world = std::make_unique<PhysicsWorld>(app);
  return *holder.world;
}

// Hooks Simulate into the App's physics phase with the fixed time step. The callback captures
// `this`, so the destructor has to remove the system.
PhysicsWorld::PhysicsWorld(App& app) : app_(app), impl_(std::make_unique<Impl>(*this)) {
  impl_->dynamics->setGravity(ToBt(gravity_));
  system_ = app.AddSystem(FramePhase::Physics, [this] {
    if (autoSimulation) Simulate(app_.GetTime().fixedDeltaTime);
  });
}

PhysicsWorld::~PhysicsWorld() {
  app_.RemoveSystem(system_);
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  gravity_ = g;
  impl_->dynamics->setGravity(ToBt(g));
}

void PhysicsWorld::Simulate(float dt) {
  if (dt <= 0) return;
  App::Scope scope(app_);
  impl_->SyncAll(dt, true);
  // With zero substeps Bullet advances once by exactly dt, without saving up time.
  impl_->dynamics->stepSimulation(dt, 0, dt);
  ++steps_;
  impl_->WriteBack();
  // A body's triggers are separate objects that Bullet does not move with it, so they follow once
  // its transform is written and before listeners run.
  for (Collider* c : impl_->ColliderList())
    if (c->State().owner && c->isTrigger) impl_->SyncStandalone(*c);
  impl_->CollectEvents();
}

void PhysicsWorld::SyncTransforms() {
  // These arguments leave the move targets and kinematic step poses untouched for the next step.
  impl_->SyncAll(0, false);
}

// Syncs one body and its triggers; solid parts move with the compound. The list of owned colliders
// is refilled when Resolve has changed the structure since it was made.
void PhysicsWorld::SyncBody(Rigidbody& b) {
  impl_->Resolve();
  impl_->SyncBodyPose(b, 0, false);
  BodyState& s = b.State();
  if (s.ownedVersion != impl_->structureVersion) {
    s.owned.clear();
    for (auto& [id, c] : impl_->colliders)
      if (c->State().owner == &b) s.owned.push_back(c);
    s.ownedVersion = impl_->structureVersion;
  }
  for (Collider* c : s.owned)
    if (c->isTrigger) impl_->SyncStandalone(*c);
}

// Writes both halves of the matrix so that it stays symmetric: for layers 3 and 5, bit 5 of row 3
// and bit 3 of row 5.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) {
    LogWarning("PhysicsWorld: layer out of range in IgnoreLayerCollision");
    return;
  }
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    if (ignore)
      impl_->layerMatrix[x] &= ~LayerBit(y);
    else
      impl_->layerMatrix[x] |= LayerBit(y);
  }
  impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(nullptr, &impl_->dispatcher);
  // Pairs are re-tested from scratch.
  for (auto& [id, c] : impl_->colliders)
    if (c->State().object)
      impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
          c->State().object->getBroadphaseHandle(), &impl_->dispatcher);
  for (auto& [id, rb] : impl_->bodies)
    if (rb->State().body)
      impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
          rb->State().body->getBroadphaseHandle(), &impl_->dispatcher);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  return !impl_->LayersCollide(a, b);
}

// Only registers the collider; its Bullet object is made by the next Resolve, once the owner is
// known.
void PhysicsWorld::Add(Collider& c) {
  c.State().registered = true;
  impl_->colliders[c.GetInstanceID()] = &c;
  impl_->listsDirty = true;
  impl_->structureDirty = true;
}

// Acts at once, because Bullet must not keep pointers into the state of a collider that may be
// about to go. The owning body is torn down before DestroyStandalone, which would spare the shape
// while builtAsPart is set.
void PhysicsWorld::Remove(Collider& c) {
  ColliderState& s = c.State();
  if (!s.registered) return;
  s.registered = false;
  // A body never keeps a shape whose collider is going.
  if (s.owner && s.builtAsPart) impl_->DestroyBody(*s.owner);
  impl_->DestroyStandalone(c);
  impl_->colliders.erase(c.GetInstanceID());
  impl_->listsDirty = true;
  s.owner = nullptr;
  impl_->structureDirty = true;
}

void PhysicsWorld::Add(Rigidbody& b) {
  b.State().registered = true;
  b.State().needsBuild = true;
  impl_->bodies[b.GetInstanceID()] = &b;
  impl_->listsDirty = true;
  impl_->structureDirty = true;
}

void PhysicsWorld::Remove(Rigidbody& b) {
  BodyState& s = b.State();
  if (!s.registered) return;
  s.registered = false;
  impl_->DestroyBody(b);
  impl_->bodies.erase(b.GetInstanceID());
  impl_->listsDirty = true;
  // Triggers of the body point to it in their proxy, so their objects go too. The next Resolve
  // finds the missing objects and builds them under a new owner or none.
  for (auto& [id, c] : impl_->colliders)
    if (c->State().owner == &b) {
      c->State().owner = nullptr;
      c->State().builtAsPart = false;
      impl_->DestroyStandalone(*c);
    }
  impl_->structureDirty = true;
}

void PhysicsWorld::Add(Joint& j) {
  j.State().registered = true;
  impl_->joints[j.GetInstanceID()] = &j;
  impl_->structureDirty = true;
}

// Nothing else is built from a joint, so the structure need not be marked dirty.
void PhysicsWorld::Remove(Joint& j) {
  if (!j.State().registered) return;
  j.State().registered = false;
  impl_->DestroyJoint(j);
  impl_->joints.erase(j.GetInstanceID());
}

}  // namespace engine

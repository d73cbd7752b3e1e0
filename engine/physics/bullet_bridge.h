#pragma once

// Internal to the physics files: the Bullet side of colliders, bodies and joints, and the
// world's private state. Nothing outside engine/physics and engine/world includes this.

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace engine {

class Joint;

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) {
  return btTransform(ToBt(q), ToBt(p));
}

// What a Bullet object stands for (its user pointer).
struct ProxyInfo {
  enum class Kind { Static, Trigger, Body };
  Kind kind = Kind::Static;
  Collider* collider = nullptr;  // Static and Trigger
  Rigidbody* body = nullptr;     // Body, or a trigger's body
};

// A built shape with what it needs to live.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  std::vector<btScalar> vertices;
  std::vector<int> indices;
};

struct ColliderState {
  bool registered = false;
  Rigidbody* owner = nullptr;
  // A static or trigger collider's own object.
  std::unique_ptr<btCollisionObject> object;
  ProxyInfo proxy;
  BuiltShape shape;
  ColliderShape builtShape;
  glm::vec3 builtScale{0};
  bool builtTrigger = false;
  bool builtForDynamic = false;
  bool builtAsPart = false;
  glm::vec3 lastPos{0};
  glm::quat lastRot{1, 0, 0, 0};
  bool hasPose = false;
  int childIndex = -1;
  // What the last sync of a standalone collider started from, bit for bit (its own fields, its
  // parent and the parent's pose): the same again means it has not moved.
  bool synced = false;
  const Transform* syncedParent = nullptr;
  glm::vec3 syncedPosition{0};
  glm::quat syncedRotation{1, 0, 0, 0};
  glm::vec3 syncedScale{1};
  glm::mat4 syncedParentMatrix{1};
  glm::quat syncedParentRotation{1, 0, 0, 0};
  glm::vec3 syncedParentScale{1};
};

struct BodyState {
  bool registered = false;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> emptyShape;
  std::vector<Collider*> parts;
  ProxyInfo proxy;
  glm::vec3 com{0};  // centre of mass in the object's frame (unscaled axes)
  bool builtKinematic = false;
  float builtMass = 0;
  bool needsBuild = true;
  // A kinematic body with no collider stays out of Bullet's world: nothing can touch it.
  bool inWorld = false;
  int depth = 0;
  // Pose last written to or read from the object (for outside moves).
  glm::vec3 lastPos{0};
  glm::quat lastRot{1, 0, 0, 0};
  // Pose at the previous step (kinematic velocity).
  glm::vec3 stepPos{0};
  glm::quat stepRot{1, 0, 0, 0};
  bool hasStepPose = false;
  std::optional<glm::vec3> movePosition;
  std::optional<glm::quat> moveRotation;
  glm::vec3 kinematicVelocity{0};
  glm::vec3 kinematicAngular{0};
  // The colliders it owns (parts and triggers), in instance id order, as of a structure
  // version of the world.
  std::vector<Collider*> owned;
  uint64_t ownedVersion = 0;
};

struct JointState {
  bool registered = false;
  std::unique_ptr<btTypedConstraint> constraint;
  btRigidBody* builtA = nullptr;
  btRigidBody* builtB = nullptr;
};

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& w);
  ~Impl();

  PhysicsWorld& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
  } filter;

  uint32_t layerMatrix[kPhysicsLayerCount];
  std::map<int, Collider*> colliders;
  std::map<int, Rigidbody*> bodies;
  // The two maps' values in id order, for the loops of every step (made again after a change).
  const std::vector<Collider*>& ColliderList();
  const std::vector<Rigidbody*>& BodyList();
  std::vector<Collider*> colliderList;
  std::vector<Rigidbody*> bodyList;
  bool listsDirty = true;
  std::map<int, Joint*> joints;
  bool structureDirty = true;
  // Counts the resolves that ran: owners may have changed since a version.
  uint64_t structureVersion = 1;

  struct PairKey {
    int a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  struct PairData {
    bool trigger = false;
    Collision ab;  // as a sees it
    Collision ba;
  };
  std::map<PairKey, PairData> pairs;

  // World poses of transforms during one sync pass, each computed once (colliders under one
  // parent share its pose).
  struct CachedPose {
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
    glm::mat4 matrix;
  };
  std::unordered_map<const Transform*, CachedPose> poseCache;
  bool poseCacheOn = false;
  // The last pose looked up (colliders under one parent come one after the other).
  const Transform* lastPoseOf = nullptr;
  const CachedPose* lastPose = nullptr;
  const CachedPose& PoseOf(const Transform& t);

  bool LayersCollide(int a, int b) const;
  bool SeesTriggers(QueryTriggerInteraction q) const;
  void Resolve();
  void SyncAll(float dt, bool forStep);
  void SyncStandalone(Collider& c);
  void SyncBodyPose(Rigidbody& b, float dt, bool forStep);
  void BuildBody(Rigidbody& b);
  void DestroyBody(Rigidbody& b);
  void BuildStandalone(Collider& c);
  void DestroyStandalone(Collider& c);
  void BuildJoint(Joint& j);
  void DestroyJoint(Joint& j);
  void WriteBack();
  void CollectEvents();
  // The collider a Bullet object (and compound child) stands for.
  Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;
  Rigidbody* BodyOf(const btCollisionObject* o) const;
  // Whether a query passes this collider.
  bool QueryPasses(const Collider* c, uint32_t mask, bool triggers) const;
  // Whether a query may pass the collider of this Bullet object, before any shape test: a
  // standalone collider by itself, a body when one of its parts passes.
  bool ObjectMayPass(const btCollisionObject* o, uint32_t mask, bool triggers) const;
};

// The world pose of a collider's shape centre.
void ColliderWorldPose(const Collider& c, glm::vec3& pos, glm::quat& rot);
BuiltShape MakeShape(const ColliderShape& s, const glm::vec3& scale, bool forDynamic);

}  // namespace engine

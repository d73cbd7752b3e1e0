// Casts and overlaps of the physics world.

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/physics/bullet_bridge.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// What a query accepts. The collectors apply it twice: to a whole Bullet object, to skip it early,
// and then to the collider behind a reported hit.
struct QueryFilter {
  PhysicsWorld::Impl* impl;
  uint32_t mask;
  bool triggers;

  // Object-level test; a body's compound children are tested per hit.
  bool Object(const btCollisionObject* o) const { return impl->ObjectMayPass(o, mask, triggers); }
};

// A compound reports each child it hits; one hit per collider is kept, the nearest.
void Keep(std::vector<RaycastHit>& hits, const RaycastHit& h) {
  // A second hit on the same collider replaces the stored one when it is strictly nearer, so hits
  // at 3, 2 and 5 leave the one at 2.
  for (RaycastHit& old : hits)
    if (old.collider == h.collider) {
      if (h.distance < old.distance) old = h;
      return;
    }
  hits.push_back(h);
}

bool SortHits(std::vector<RaycastHit>& hits) {
  // Nearest first, which lets the single-hit casts take the front element. Equal distances are
  // ordered by instance id, so the result does not hang on the order in which Bullet visits
  // objects.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->GetInstanceID() < b.collider->GetInstanceID();
  });
  return !hits.empty();
}

// Gathers the hits along a ray. Returning m_closestHitFraction unchanged tells Bullet not to
// shorten the ray, so objects behind the first hit are reported too.
struct RayCollector : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  glm::vec3 from, to;
  float length;
  std::vector<RaycastHit> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a body's compound Bullet puts the child index in m_triangleIndex. For a standalone
    // triangle mesh the field is a triangle number, but ColliderOf returns such an object's
    // collider without looking at it.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = filter.impl->ColliderOf(r.m_collisionObject, child);
    // Needed after the object-level test: a compound passes that as soon as one part matches, yet
    // the ray may have hit a different part.
    if (!filter.impl->QueryPasses(c, filter.mask, filter.triggers)) return m_closestHitFraction;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->AttachedRigidbody();
    // The fraction runs from 0 to 1 over the clamped ray, so 0.25 of a ray of length 40 is a hit
    // at distance 10.
    h.distance = r.m_hitFraction * length;
    h.point = from + (to - from) * static_cast<float>(r.m_hitFraction);
    h.normal = glm::normalize(ToGlm(n));
    Keep(hits, h);
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;
  }
};

// The swept-shape counterpart of RayCollector, with the same per-part filtering and unshortened
// path.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  glm::vec3 dir;
  float length;
  std::vector<RaycastHit> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = filter.impl->ColliderOf(r.m_hitCollisionObject, child);
    if (!filter.impl->QueryPasses(c, filter.mask, filter.triggers)) return m_closestHitFraction;
    // A shape that starts overlapping is not hit.
    if (r.m_hitFraction <= 0) return m_closestHitFraction;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->AttachedRigidbody();
    h.distance = r.m_hitFraction * length;
    h.point = ToGlm(r.m_hitPointLocal);
    // Normalizing a zero vector would give NaNs, so such a hit gets the normal that faces straight
    // back along the sweep.
    h.normal = glm::length(ToGlm(n)) > 0 ? glm::normalize(ToGlm(n)) : -dir;
    Keep(hits, h);
    return m_closestHitFraction;
  }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* probe = nullptr;
  std::set<Collider*> seen;
  std::vector<Collider*> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                           const btCollisionObjectWrapper* b, int, int indexB) override {
    // A positive distance is a gap, which Bullet can report for shapes that are merely close; zero
    // still counts as touching.
    if (cp.getDistance() > 0) return 0;
    // The probe can arrive on either side of the pair, so the other side and its index are picked
    // by comparing object pointers.
    const bool probeIsA = a->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = probeIsA ? b : a;
    // The wrapper of a compound child carries the child index.
    int child = probeIsA ? indexB : indexA;
    if (other->m_index >= 0) child = other->m_index;
    Collider* c = filter.impl->ColliderOf(other->getCollisionObject(), child);
    if (!filter.impl->QueryPasses(c, filter.mask, filter.triggers)) return 0;
    // Bullet may report several contact points for one collider; the set lets the first through.
    if (seen.insert(c).second) found.push_back(c);
    return 0;
  }
};

// Unit vector, or exactly zero for a length of 1e-12 or less; callers test for that zero and
// return no hits.
glm::vec3 Direction(const glm::vec3& d) {
  float len = glm::length(d);
  return len > 1e-12f ? d / len : glm::vec3(0);
}

// Moves `shape` from `origin` along `direction` without turning it and returns one hit per
// collider, nearest first. The callers run Resolve beforehand.
std::vector<RaycastHit> Sweep(PhysicsWorld::Impl& impl, const btConvexShape& shape,
                              const glm::vec3& origin, const glm::quat& rot,
                              const glm::vec3& direction, float maxDistance, uint32_t mask,
                              bool triggers) {
  glm::vec3 dir = Direction(direction);
  // The negated comparison refuses a NaN distance as well as zero and negative ones.
  if (dir == glm::vec3(0) || !(maxDistance > 0)) return {};
  maxDistance = std::min(maxDistance, PhysicsWorld::kMaxQueryDistance);
  SweepCollector cb;
  cb.filter = {&impl, mask, triggers};
  cb.dir = dir;
  cb.length = maxDistance;
  impl.dynamics->convexSweepTest(&shape, ToBt(origin, rot), ToBt(origin + dir * maxDistance, rot),
                                 cb);
  SortHits(cb.hits);
  // The vector is a member of a local, so without the move it would be copied.
  return std::move(cb.hits);
}

// Tests a stack-made probe against the world without adding it. Results are sorted by instance id
// so that their order is repeatable.
std::vector<Collider*> Overlap(PhysicsWorld::Impl& impl, btCollisionShape& shape,
                               const glm::vec3& pos, const glm::quat& rot, uint32_t mask,
                               bool triggers) {
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(ToBt(pos, rot));
  OverlapCollector cb;
  cb.filter = {&impl, mask, triggers};
  cb.probe = &probe;
  impl.dynamics->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(),
            [](Collider* a, Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  return std::move(cb.found);
}

// A capsule between two sphere centres, as a shape with its pose.
struct CapsuleProbe {
  std::unique_ptr<btCapsuleShape> shape;
  glm::vec3 centre;
  glm::quat rot;
  // btCapsuleShape runs along its local y axis and its height is the distance between the sphere
  // centres, without the caps. So `len` is passed as it is, and the pose carries the midpoint and
  // the tilt.
  CapsuleProbe(const glm::vec3& p1, const glm::vec3& p2, float radius) {
    glm::vec3 axis = p2 - p1;
    float len = glm::length(axis);
    centre = (p1 + p2) * 0.5f;
    rot = glm::quat(1, 0, 0, 0);
    // Coinciding centres give no direction; the rotation stays identity and the capsule is in
    // effect a sphere.
    if (len > 1e-6f) {
      // The shortest turn of +y onto the axis.
      glm::vec3 a = axis / len;
      // The quaternion (1 + cos, y cross a), normalized, turns y onto a. For a = (1, 0, 0) it is
      // (1, 0, 0, -1) before scaling, -90 degrees about z. Near -y both parts shrink to zero, so a
      // half turn about x is used instead.
      float d = a.y;
      if (d < -0.99999f)
        rot = glm::angleAxis(glm::pi<float>(), glm::vec3(1, 0, 0));
      else
        rot = glm::normalize(glm::quat(1 + d, glm::cross(glm::vec3(0, 1, 0), a)));
    }
    shape = std::make_unique<btCapsuleShape>(std::max(radius, 1e-4f), len);
  }
};

}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
  auto hits = RaycastAll(origin, direction, maxDistance, layerMask, triggers);
  if (hits.empty()) return false;
  // Written on success alone; a miss leaves the caller's `hit` as it was.
  hit = hits.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin,
                                                 const glm::vec3& direction, float maxDistance,
                                                 uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
  // Applies pending additions and removals. It does not look for moved transforms: those count
  // from the next SyncTransforms, SyncBody or step.
  impl_->Resolve();
  glm::vec3 dir = Direction(direction);
  if (dir == glm::vec3(0) || !(maxDistance > 0)) return {};
  maxDistance = std::min(maxDistance, kMaxQueryDistance);
  RayCollector cb;
  cb.filter = {impl_.get(), layerMask, impl_->SeesTriggers(triggers)};
  cb.from = origin;
  cb.to = origin + dir * maxDistance;
  cb.length = maxDistance;
  impl_->dynamics->rayTest(ToBt(cb.from), ToBt(cb.to), cb);
  SortHits(cb.hits);
  return std::move(cb.hits);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              RaycastHit& hit, float maxDistance, uint32_t layerMask,
                              QueryTriggerInteraction triggers) {
  auto hits = SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers);
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const glm::vec3& origin, float radius,
                                                    const glm::vec3& direction, float maxDistance,
                                                    uint32_t layerMask,
                                                    QueryTriggerInteraction triggers) {
  impl_->Resolve();
  btSphereShape sphere(std::max(radius, 1e-4f));
  return Sweep(*impl_, sphere, origin, glm::quat(1, 0, 0, 0), direction, maxDistance, layerMask,
               impl_->SeesTriggers(triggers));
}

int PhysicsWorld::SphereCastNonAlloc(const glm::vec3& origin, float radius,
                                     const glm::vec3& direction, std::span<RaycastHit> results,
                                     float maxDistance, uint32_t layerMask,
                                     QueryTriggerInteraction triggers) {
  auto hits = SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers);
  // The complete list is made first, so a short span receives the nearest hits and the rest are
  // dropped.
  const size_t n = std::min(hits.size(), results.size());
  std::copy_n(hits.begin(), n, results.begin());
  return static_cast<int>(n);
}

bool PhysicsWorld::CapsuleCast(const glm::vec3& p1, const glm::vec3& p2, float radius,
                               const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                               uint32_t layerMask, QueryTriggerInteraction triggers) {
  impl_->Resolve();
  CapsuleProbe probe(p1, p2, radius);
  auto hits = Sweep(*impl_, *probe.shape, probe.centre, probe.rot, direction, maxDistance,
                    layerMask, impl_->SeesTriggers(triggers));
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                   uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
  impl_->Resolve();
  btSphereShape sphere(std::max(radius, 1e-4f));
  return Overlap(*impl_, sphere, center, glm::quat(1, 0, 0, 0), layerMask,
                 impl_->SeesTriggers(triggers));
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const glm::vec3& center,
                                                const glm::vec3& halfExtents,
                                                const glm::quat& rotation, uint32_t layerMask,
                                                QueryTriggerInteraction triggers) {
  impl_->Resolve();
  // Negative half extents count by size and flat ones get a minimum thickness: (-1, 2, 0) becomes
  // (1, 2, 0.0001).
  btBoxShape box(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
  return Overlap(*impl_, box, center, rotation, layerMask, impl_->SeesTriggers(triggers));
}

std::vector<Collider*> PhysicsWorld::OverlapCapsule(const glm::vec3& p1, const glm::vec3& p2,
                                                    float radius, uint32_t layerMask,
                                                    QueryTriggerInteraction triggers) {
  impl_->Resolve();
  CapsuleProbe probe(p1, p2, radius);
  return Overlap(*impl_, *probe.shape, probe.centre, probe.rot, layerMask,
                 impl_->SeesTriggers(triggers));
}

int PhysicsWorld::OverlapSphereNonAlloc(const glm::vec3& center, float radius,
                                        std::span<Collider*> results, uint32_t layerMask,
                                        QueryTriggerInteraction triggers) {
  auto found = OverlapSphere(center, radius, layerMask, triggers);
  // The order is by instance id, so a short span keeps the lowest ids, not the closest colliders.
  const size_t n = std::min(found.size(), results.size());
  std::copy_n(found.begin(), n, results.begin());
  return static_cast<int>(n);
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                               QueryTriggerInteraction triggers) {
  return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

}  // namespace engine

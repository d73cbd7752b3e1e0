#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics_types.h"

namespace engine {

class App;
class Collider;
class Rigidbody;
class Joint;

// One App's physics scene, on Bullet. It steps once per fixed step (the simulation tick rate),
// after the tick's systems and hooks, unless `autoSimulation` is off and the owner calls
// Simulate itself. After a step: dynamic bodies' poses go back to their objects, then trigger
// and collision events go to the listeners, in collider order. Queries see the world as of the
// last step or SyncTransforms.
class PhysicsWorld {
 public:
  static PhysicsWorld& Of(App& app);
  explicit PhysicsWorld(App& app);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void SetGravity(const glm::vec3& g);
  glm::vec3 Gravity() const { return gravity_; }
  bool autoSimulation = true;
  // Whether queries see triggers when they pass UseGlobal.
  bool queriesHitTriggers = true;

  // One step of dt seconds.
  void Simulate(float dt);
  // Moves static colliders, triggers and kinematic bodies to their objects' poses now.
  void SyncTransforms();
  int64_t StepCount() const { return steps_; }

  // Layers whose colliders never collide (nor trigger each other).
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // --- Queries. Hits are sorted by distance (ties by collider), never start overlapping.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
               float maxDistance = kMaxQueryDistance, uint32_t layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> RaycastAll(
      const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kMaxQueryDistance,
      uint32_t layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                  RaycastHit& hit, float maxDistance = kMaxQueryDistance,
                  uint32_t layerMask = kDefaultRaycastLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> SphereCastAll(
      const glm::vec3& origin, float radius, const glm::vec3& direction,
      float maxDistance = kMaxQueryDistance, uint32_t layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The nearest hits, at most results.size(); returns how many were written.
  int SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         std::span<RaycastHit> results, float maxDistance = kMaxQueryDistance,
                         uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A capsule between the centres of its end spheres p1 and p2.
  bool CapsuleCast(const glm::vec3& p1, const glm::vec3& p2, float radius,
                   const glm::vec3& direction, RaycastHit& hit,
                   float maxDistance = kMaxQueryDistance,
                   uint32_t layerMask = kDefaultRaycastLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Colliders overlapping the shape, in collider order.
  std::vector<Collider*> OverlapSphere(
      const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<Collider*> OverlapBox(
      const glm::vec3& center, const glm::vec3& halfExtents,
      const glm::quat& rotation = glm::quat(1, 0, 0, 0), uint32_t layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<Collider*> OverlapCapsule(
      const glm::vec3& p1, const glm::vec3& p2, float radius, uint32_t layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // At most results.size() colliders; returns how many were written.
  int OverlapSphereNonAlloc(const glm::vec3& center, float radius, std::span<Collider*> results,
                            uint32_t layerMask = kAllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static constexpr float kMaxQueryDistance = 100000.0f;

  // --- Used by the components.
  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(Rigidbody& b);
  void Remove(Rigidbody& b);
  void Add(Joint& j);
  void Remove(Joint& j);
  // Brings one body (and its triggers) to its object's pose now, for movers between steps.
  void SyncBody(Rigidbody& b);
  // Internal access for the world's own files (the character controller's sweeps).
  struct Impl;
  Impl& GetImpl() { return *impl_; }

 private:
  App& app_;
  glm::vec3 gravity_{0, -9.81f, 0};
  int64_t steps_ = 0;
  int system_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine

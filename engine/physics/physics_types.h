#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Collider;
class Rigidbody;

// Layers 0..31; a mask has one bit per layer.
inline constexpr int kPhysicsLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// The layer that casts and overlaps skip unless a mask names it.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

constexpr uint32_t LayerBit(int layer) {
  return layer >= 0 && layer < kPhysicsLayerCount ? 1u << layer : 0u;
}

// Whether a query sees trigger colliders; UseGlobal takes the world's setting.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// How AddForce applies: a force (mass-scaled, per second), an acceleration (per second), an
// impulse (mass-scaled, at once) or a velocity change (at once).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct RaycastHit {
  Collider* collider = nullptr;
  // The body the collider belongs to; null for a static collider.
  Rigidbody* rigidbody = nullptr;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
};

struct ContactPoint {
  glm::vec3 point{0};
  // Points from the other collider towards this one.
  glm::vec3 normal{0};
  float separation = 0;
};

// A collision as one of its two colliders sees it: `collider` is the other one.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  // This side's own collider.
  Collider* thisCollider = nullptr;
  glm::vec3 relativeVelocity{0};
  glm::vec3 impulse{0};
  std::vector<ContactPoint> contacts;
};

// Components on a collider's object (or on its body's object) get these after each step.
class ITriggerListener {
 public:
  virtual ~ITriggerListener() = default;
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
};

class ICollisionListener {
 public:
  virtual ~ICollisionListener() = default;
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace engine

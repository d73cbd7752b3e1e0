#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Mesh;
class Rigidbody;
struct ColliderState;

// The shape a collider gives, in its object's local space (scaled by the object's scale).
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  glm::vec3 center{0};
  glm::vec3 size{1};  // box
  float radius = 0.5f;
  float height = 2;   // capsule: total height, ends included
  int direction = 1;  // capsule axis: 0 x, 1 y, 2 z
  std::shared_ptr<Mesh> mesh;
  bool convex = false;  // mesh: its convex hull (needed on moving bodies)
  bool operator==(const ColliderShape&) const = default;
};

// A collision shape in the physics world. Without a Rigidbody on its object or above it, it is
// static; with one, it moves with that body (triggers follow the body without being part of
// its mass). Changes to the fields take effect at the next physics step or query sync.
class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger = false;
  // Layer 0..31 for masks and the layer collision matrix.
  int layer = 0;
  std::string tag;
  float friction = 0.6f;
  float bounciness = 0;

  virtual ColliderShape Shape() const = 0;
  bool CompareTag(const std::string& t) const { return tag == t; }
  // The body it moves with, or null (static).
  Rigidbody* AttachedRigidbody() const;
  // World bounds of the shape (empty box at the object's position before the first sync).
  glm::vec3 BoundsMin() const;
  glm::vec3 BoundsMax() const;

  ColliderState& State() const { return *state_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<ColliderState> state_;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 center{0};
  glm::vec3 size{1};
  ColliderShape Shape() const override;
};

class SphereCollider : public Collider {
 public:
  glm::vec3 center{0};
  float radius = 0.5f;
  ColliderShape Shape() const override;
};

class CapsuleCollider : public Collider {
 public:
  glm::vec3 center{0};
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  ColliderShape Shape() const override;
};

// Triangles of a mesh (static), or its convex hull (any body).
class MeshCollider : public Collider {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  bool convex = false;
  ColliderShape Shape() const override;
};

}  // namespace engine

#pragma once

#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Material;
}

namespace game {

// Feeds ripple shapes of the colliders that stay in the water to the water
// material ("_ShapeCount", "_ShapeParams1", "_ShapeParams2").
class WaterShapeWaves : public engine::Component {
 public:
  static constexpr int kMaxShapesLimit = 32;

  struct Shape {
    glm::vec2 centerXZ{0.0f};
    float param0 = 0.0f;
    float param1 = 0.0f;
    float startTime = 0.0f;
    float type = 0.0f;  // 0 sphere, 1 box
  };

  // A collider inside the water's trigger, as the physics step reports it.
  struct StayingCollider {
    const void* id = nullptr;  // identity of the collider
    bool isSphere = false;
    // Sphere colliders: centre in world space, radius, and the owner's world scale.
    glm::vec3 sphereCenter{0.0f};
    float sphereRadius = 0.0f;
    glm::vec3 lossyScale{1.0f};
    // Other colliders: world bounds.
    glm::vec3 boundsCenter{0.0f};
    glm::vec3 boundsExtents{0.0f};
  };

  explicit WaterShapeWaves(engine::Material* material = nullptr, int maxShapes = 32,
                           float spawnInterval = 0.25f);

  engine::Material* waterMaterial = nullptr;
  int maxShapes = 32;
  float spawnInterval = 0.25f;

  // Called for every physics step in which another collider stays inside.
  void OnTriggerStay(const StayingCollider& other);

  const std::vector<Shape>& Shapes() const { return shapes_; }
  int ShapeCount() const { return shapeCount_; }
  int NextIndex() const { return nextIndex_; }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  std::vector<Shape> shapes_;
  int shapeCount_ = 0;
  int nextIndex_ = 0;
  std::vector<glm::vec4> params1_;
  std::vector<glm::vec4> params2_;
  std::unordered_map<const void*, float> lastSpawnTime_;
};

}  // namespace game

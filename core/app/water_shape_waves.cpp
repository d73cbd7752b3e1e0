/*
 * Records where colliders cross the water surface and uploads those shapes to the water material.
 * OnTriggerStay turns a collider into a circle or rectangle and writes it to a ring buffer, at
 * most once per interval for each collider; LateUpdate packs the filled slots into two vector
 * arrays. Awake sizes the buffers, so it must run before either has work to do.
 */
#include "core/app/water_shape_waves.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/shader_values.h"
#include "engine/transform.h"

namespace game {

WaterShapeWaves::WaterShapeWaves(engine::Material* material, int shapes, float interval)
    : waterMaterial(material), maxShapes(shapes), spawnInterval(interval) {}

void WaterShapeWaves::Awake() {
  // At least one slot is needed because nextIndex_ is taken modulo maxShapes.
  maxShapes = std::clamp(maxShapes, 1, kMaxShapesLimit);
  shapes_.assign(static_cast<size_t>(maxShapes), Shape{});
  params1_.assign(static_cast<size_t>(maxShapes), glm::vec4(0.0f));
  params2_.assign(static_cast<size_t>(maxShapes), glm::vec4(0.0f));
  // The water's own collider becomes a trigger once physics colliders exist.
}

void WaterShapeWaves::OnTriggerStay(const StayingCollider& other) {
  if (!waterMaterial || shapes_.empty()) return;
  const float now = static_cast<float>(GetApp().GetTime().time);
  auto found = lastSpawnTime_.find(other.id);
  // The default lies far in the past, so a collider's first contact passes the interval test.
  const float last = found == lastSpawnTime_.end() ? -999.0f : found->second;
  if (now - last < spawnInterval) return;
  // Stored before the surface test, so a collider that misses the surface also waits a full
  // interval before the next try.
  lastSpawnTime_[other.id] = now;

  const float waterY = GetTransform().Position().y;
  Shape shape;
  if (other.isSphere) {
    const glm::vec3 s = glm::abs(other.lossyScale);
    const float r = other.sphereRadius * std::max({s.x, s.y, s.z});
    const float dy = other.sphereCenter.y - waterY;
    if (std::abs(dy) >= r) return;
    shape.centerXZ = {other.sphereCenter.x, other.sphereCenter.z};
    // Radius of the circle that the water plane cuts from the sphere: r = 5 and dy = 3 give 4.
    shape.param0 = std::sqrt(r * r - dy * dy);
    shape.param1 = 0.0f;
    shape.type = 0.0f;
  } else {
    const glm::vec3 b = other.boundsCenter;
    const glm::vec3 e = other.boundsExtents;
    if (waterY < b.y - e.y || waterY > b.y + e.y) return;
    shape.centerXZ = {b.x, b.z};
    shape.param0 = e.x;
    shape.param1 = e.z;
    shape.type = 1.0f;
  }
  shape.startTime = now;
  shapes_[static_cast<size_t>(nextIndex_)] = shape;
  shapeCount_ = std::min(shapeCount_ + 1, maxShapes);
  // With 32 slots, index 31 is followed by 0, so the oldest shape is overwritten while shapeCount_
  // stays at 32.
  nextIndex_ = (nextIndex_ + 1) % maxShapes;
}

void WaterShapeWaves::LateUpdate() {
  if (!waterMaterial) return;
  for (int i = 0; i < shapeCount_; ++i) {
    const Shape& s = shapes_[static_cast<size_t>(i)];
    params1_[static_cast<size_t>(i)] = {s.centerXZ.x, s.centerXZ.y, s.param0, s.param1};
    params2_[static_cast<size_t>(i)] = {s.startTime, s.type, 0.0f, 0.0f};
  }
  waterMaterial->SetInt("_ShapeCount", shapeCount_);
  waterMaterial->SetVectorArray("_ShapeParams1", params1_);
  waterMaterial->SetVectorArray("_ShapeParams2", params2_);
}

}  // namespace game

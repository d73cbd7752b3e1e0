/*
 * Simulates a rope on a plane between a screen element and a world point, and passes its points to
 * a LineRenderer. FixedUpdate casts a ray through the element's screen point to find the start on
 * the plane, and projects the target for the end. Simulate then moves the inner points, evens out
 * the segment lengths and puts the result back on the plane, with both ends pinned.
 */
#include "games/trap_platformer/ui_to_plane_line.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"

namespace game::ZivuZazarave {

glm::vec3 UIToPlanePhysicsLine::PlaneNormal() const {
  if (!planeTransform) return glm::vec3(0, 1, 0);
  const glm::vec3 n = planeTransform->Rotation() * planeNormalLocal;
  return glm::length(n) > 1e-6f ? glm::normalize(n) : glm::vec3(0, 1, 0);
}

glm::vec3 UIToPlanePhysicsLine::Project(const glm::vec3& p) const {
  const glm::vec3 n = PlaneNormal();
  const glm::vec3 origin = planeTransform ? planeTransform->Position() : glm::vec3(0);
  // Takes away the height above the plane, then adds the offset: a point 2 above the plane ends
  // 0.01 above it with the default offset.
  return p - n * glm::dot(p - origin, n) + n * planeSurfaceOffset;
}

void UIToPlanePhysicsLine::FixedUpdate() {
  if (!uiElement || !sceneCamera || !planeTransform || !targetPoint) return;
  const glm::vec3 n = PlaneNormal();
  const glm::vec3 origin = planeTransform->Position();
  // The element's screen point, as the UI camera sees it (an overlay's world is the screen).
  const glm::vec3 ui = uiElement->WorldPosition();
  const glm::vec2 screen = uiCamera ? glm::vec2(uiCamera->WorldToScreenPoint(ui)) : glm::vec2(ui);
  const engine::Ray ray = sceneCamera->ScreenPointToRay(screen);
  glm::vec3 start = ray.origin;
  const float denom = glm::dot(ray.direction, n);
  // A ray almost parallel to the plane would divide by nearly zero; the start then stays at the
  // ray's origin.
  if (std::abs(denom) > 1e-6f)
    start = ray.origin + ray.direction * (glm::dot(origin - ray.origin, n) / denom);
  start += n * planeSurfaceOffset;
  Simulate(start, Project(targetPoint->Position()), GetApp().GetTime().fixedDeltaTime);
}

void UIToPlanePhysicsLine::Simulate(const glm::vec3& start, const glm::vec3& end, float dt) {
  // At least two points, as the divisions by count - 1 need.
  const int count = std::max(pointCount, 2);
  if (!initialised_ || static_cast<int>(points_.size()) != count) {
    points_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      points_[static_cast<size_t>(i)] = glm::mix(start, end, static_cast<float>(i) / (count - 1));
    // Equal current and previous points mean no speed, so a new rope starts at rest on the
    // straight line.
    previous_ = points_;
    initialised_ = true;
  }
  const glm::vec3 n = PlaneNormal();
  glm::vec3 g(0);
  if (planeTransform) {
    g = planeTransform->Rotation() * planeLocalGravityDirection;
    if (glm::length(g) > 1e-6f) g = glm::normalize(g);
    // Only the part along the plane is kept, then brought back to length 1, so the tilt of the
    // direction doesn't weaken the pull.
    g -= n * glm::dot(g, n);
    if (glm::length(g) > 1e-6f) g = glm::normalize(g);
  }
  const size_t last = points_.size() - 1;
  points_[0] = start;
  points_[last] = end;
  for (size_t i = 1; i < last; ++i) {
    // Verlet step: the speed is held only as the difference between the current and previous
    // points, and damping scales that difference.
    const glm::vec3 next =
        points_[i] + (points_[i] - previous_[i]) * damping + g * gravityStrength * dt * dt;
    previous_[i] = points_[i];
    points_[i] = Project(next);
  }
  // Slack above 1 makes the rope longer than the gap, so it can sag: ends 10 apart, 24 points and
  // slack 1.15 give 11.5 / 23 = 0.5 per segment.
  const float segment = glm::length(start - end) * slack / static_cast<float>(count - 1);
  for (int it = 0; it < constraintIterations; ++it) {
    points_[0] = start;
    points_[last] = end;
    for (size_t i = 0; i < last; ++i) {
      const glm::vec3 d = points_[i + 1] - points_[i];
      const float len = glm::length(d);
      // Coinciding neighbours give no direction to correct along.
      if (len < 1e-6f) continue;
      // The correction is the excess length: neighbours 0.6 apart with a segment of 0.5 close up
      // by 0.1. Inner pairs share it, while next to a pinned end the free point takes it all.
      const glm::vec3 c = d * (len - segment) / len;
      if (i == 0)
        points_[i + 1] -= c;
      else if (i + 1 == last)
        points_[i] += c;
      else {
        points_[i] += c * 0.5f;
        points_[i + 1] -= c * 0.5f;
      }
    }
  }
  for (glm::vec3& p : points_) p = Project(p);
  points_[0] = start;
  points_[last] = end;
  if (auto* line = GetObject().GetComponent<engine::LineRenderer>()) {
    line->useWorldSpace = true;
    line->positions = points_;
  }
}

}  // namespace game::ZivuZazarave

/*
 * Stateless vector and rotation helpers that answer degenerate input, such as a zero axis, with a
 * defined result instead of dividing by zero.
 */
#include "games/draw_it/draw_it_math.h"

#include <algorithm>
#include <cmath>

namespace game::DrawIt {

glm::vec3 NormalizedOrZero(glm::vec3 v, float minLength) {
  float len = glm::length(v);
  return len > minLength ? v / len : glm::vec3(0.0f);
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  glm::vec3 f = NormalizedOrZero(forward);
  if (f == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
  glm::vec3 u = NormalizedOrZero(up);
  // An up vector parallel to forward fixes no roll, so another is chosen: forward (0, 1, 0) takes
  // z as up.
  if (u == glm::vec3(0.0f) || std::abs(glm::dot(f, u)) > 0.9999f)
    u = std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  return glm::quatLookAtLH(f, u);
}

glm::quat EulerDegrees(glm::vec3 euler) {
  glm::quat qx = glm::angleAxis(glm::radians(euler.x), glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(glm::radians(euler.y), glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(glm::radians(euler.z), glm::vec3(0, 0, 1));
  // The rightmost factor acts first, so the order of this product matters.
  return qy * qx * qz;
}

glm::quat AngleAxisDegrees(float degrees, glm::vec3 axis) {
  glm::vec3 a = NormalizedOrZero(axis);
  if (a == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
  return glm::angleAxis(glm::radians(degrees), a);
}

glm::vec3 SlerpDirection(glm::vec3 from, glm::vec3 to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float la = glm::length(from), lb = glm::length(to);
  if (la < 1e-6f || lb < 1e-6f) return from + (to - from) * t;
  glm::vec3 a = from / la, b = to / lb;
  float d = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
  float theta = std::acos(d);
  float len = la + (lb - la) * t;
  if (theta < 1e-5f) return glm::normalize(a + (b - a) * t) * len;
  glm::vec3 axis = glm::cross(a, b);
  // Opposite directions have no unique turning axis, so any perpendicular one is used. Crossing
  // with the axis that a is not close to avoids another zero.
  if (glm::length(axis) < 1e-6f) {
    axis = glm::cross(a, std::abs(a.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
  }
  glm::quat q = glm::angleAxis(theta * t, glm::normalize(axis));
  return (q * a) * len;
}

// Independent of frame rate: at rate 10, one step of 0.1 s covers 0.632 of the way, and so do two
// of 0.05 s together.
float SmoothingStep(float rate, float dt) {
  return std::clamp(1.0f - std::exp(-rate * dt), 0.0f, 1.0f);
}

}  // namespace game::DrawIt

#pragma once

#include <cmath>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game::ClosestAnswer {

// A turn of `degrees` about the world's vertical axis (clockwise seen from above).
inline glm::quat Yaw(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

// The rotation that looks along the horizontal part of `direction` with the world up; none
// when that part is no longer than `minLength`.
inline std::optional<glm::quat> FlatLookRotation(const glm::vec3& direction,
                                                 float minLength = 1e-5f) {
  const glm::vec2 flat(direction.x, direction.z);
  if (glm::length(flat) <= minLength) return std::nullopt;
  return Yaw(glm::degrees(std::atan2(flat.x, flat.y)));
}

}  // namespace game::ClosestAnswer

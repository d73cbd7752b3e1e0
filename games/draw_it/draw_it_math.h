#pragma once

// Rotation helpers in the scene's left-handed space (y up, z forward).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game::DrawIt {

// The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up);
// Euler angles in degrees, applied about z, then x, then y.
glm::quat EulerDegrees(glm::vec3 euler);
// Rotation by `degrees` about `axis` (the identity for a zero axis).
glm::quat AngleAxisDegrees(float degrees, glm::vec3 axis);
// Spherical interpolation of two directions (their lengths interpolated linearly).
glm::vec3 SlerpDirection(glm::vec3 from, glm::vec3 to, float t);
// `v` normalised, or the zero vector when its length is `minLength` or less.
glm::vec3 NormalizedOrZero(glm::vec3 v, float minLength = 1e-5f);
// 1 - e^(-rate * dt), clamped to 0..1: the share of the way a smoothed value moves this frame.
float SmoothingStep(float rate, float dt);

}  // namespace game::DrawIt

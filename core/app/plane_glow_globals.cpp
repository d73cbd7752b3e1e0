/*
 * Publishes a plane and its glow settings as global shader values. Awake looks up the property ids
 * once, and LateUpdate writes the values on each call; with no planeTransform the globals keep
 * what they last held.
 */
#include "core/app/plane_glow_globals.h"

#include <glm/glm.hpp>

#include "engine/app.h"
#include "engine/shader_values.h"
#include "engine/transform.h"

namespace game {

void PlaneGlowGlobals::Awake() {
  cutPlaneId_ = engine::shader::PropertyToID("_CutPlane");
  glowWidthId_ = engine::shader::PropertyToID("_GlowWidth");
  glowIntensityId_ = engine::shader::PropertyToID("_GlowIntensity");
}

void PlaneGlowGlobals::LateUpdate() {
  if (!planeTransform) return;
  glm::vec3 n = planeTransform->Up();
  float length = glm::length(n);
  // A near-zero up vector becomes a zero normal instead of being divided by its tiny length.
  n = length > 1e-5f ? n / length : glm::vec3(0.0f);
  glm::vec3 p = planeTransform->Position();
  engine::ShaderValues& globals = engine::shader::Globals(GetApp());
  // For normal (0,1,0) and position (3,2,5), w is -2, so a point at height 5 evaluates to 3 and
  // one at height 2 to 0.
  globals.SetVector(cutPlaneId_, glm::vec4(n.x, n.y, n.z, -glm::dot(n, p)));
  globals.SetFloat(glowWidthId_, glowWidth);
  globals.SetFloat(glowIntensityId_, glowIntensity);
}

}  // namespace game

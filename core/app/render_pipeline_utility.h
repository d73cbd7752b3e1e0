#pragma once

#include <glm/glm.hpp>

namespace engine {
struct RenderSettings;
}

namespace game::Others {

// Read and write access to the shadow settings and the render scale of the current App's render
// pipeline. Each call goes straight to the stored value, so a change lasts until it is set again.
// Without a current App the getters return the pipeline defaults and the setters do nothing. Values
// the pipeline cannot take are refused with a warning.
class RenderPipelineUtility {
 public:
  RenderPipelineUtility() = delete;

  static bool MainLightCastShadows();
  static void MainLightCastShadows(bool value);
  static bool AdditionalLightCastShadows();
  static void AdditionalLightCastShadows(bool value);
  // Side of the square shadow map in texels: a power of two from 256 to 8192.
  static int MainLightShadowResolution();
  static void MainLightShadowResolution(int value);
  static int AdditionalLightShadowResolution();
  static void AdditionalLightShadowResolution(int value);
  static float Cascade2Split();
  static void Cascade2Split(float value);
  static glm::vec3 Cascade4Split();
  static void Cascade4Split(glm::vec3 value);
  static bool SoftShadowsEnabled();
  static void SoftShadowsEnabled(bool value);
  // Fraction of the screen's pixels the cameras draw at: 0.1 to 2.
  static float RenderScale();
  static void RenderScale(float value);

  // Shadow-map sizes the pipeline accepts.
  static bool IsValidShadowResolution(int value);

 private:
  static engine::RenderSettings* Settings();
};

}  // namespace game::Others

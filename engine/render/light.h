#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class App;

enum class LightShadows { None, Hard, Soft };

// A directional light shining along its transform's forward (+z).
class Light : public Component {
 public:
  glm::vec4 color{1, 0.96f, 0.9f, 1};
  float intensity = 1;
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 1;

  glm::vec3 Direction() const;
  // The brightest enabled light.
  static Light* Main(App& app);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Per-App render settings: fog, ambient light and the main light's shadows.
struct RenderSettings {
  bool fog = false;
  glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  glm::vec4 ambientLight{0.45f, 0.45f, 0.5f, 1};
  // Shadows are drawn out to this distance from the camera.
  float shadowDistance = 50;
  // Side of the square shadow map in texels.
  int mainLightShadowResolution = 2048;
  bool mainLightCastShadows = true;
  bool softShadows = true;
  // Kept for games that set them; one cascade is drawn.
  float cascade2Split = 0.25f;
  glm::vec3 cascade4Split{0.067f, 0.2f, 0.467f};
  bool additionalLightCastShadows = false;
  int additionalLightShadowResolution = 512;
  // Cameras that draw to the screen draw into an off-screen target of this fraction of the
  // screen's pixels (0.1 to 2), which is then scaled to the screen; overlay UI stays sharp.
  float renderScale = 1;
};

RenderSettings& GetRenderSettings(App& app);

}  // namespace engine

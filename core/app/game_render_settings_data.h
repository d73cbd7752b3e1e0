#pragma once

#include <glm/glm.hpp>

namespace game::GameDataContainers {

// Linear fog of a game's scene.
struct FogSettings {
  bool enableFog = false;
  glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogStartDistance = 0;
  float fogEndDistance = 300;
};

// A game's stored shadow distance and fog preset, kept on its controller.
struct GameRenderSettingsData {
  float shadowDistance = 50;
  FogSettings fogSettings;

  // Writes the preset into the current App's render settings (linear fog).
  void ApplySettings() const;
};

}  // namespace game::GameDataContainers

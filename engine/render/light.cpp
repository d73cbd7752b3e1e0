/*
 * Keeps a per-App list of lights, maintained as they are enabled and disabled, from which the main
 * light is picked. The render settings live in the App's state in the same way.
 */
#include "engine/render/light.h"

#include <algorithm>
#include <vector>

#include "engine/app.h"
#include "engine/scene_object.h"

namespace engine {

namespace {
struct LightRegistry {
  std::vector<Light*> lights;
};
}  // namespace

glm::vec3 Light::Direction() const {
  return glm::normalize(GetTransform().Forward());
}

void Light::OnEnable() {
  auto& list = GetApp().State<LightRegistry>().lights;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Light::OnDisable() {
  std::erase(GetApp().State<LightRegistry>().lights, this);
}

Light* Light::Main(App& app) {
  // Stays null when no light is enabled; between equally bright lights the first in the list wins.
  Light* best = nullptr;
  for (Light* l : app.State<LightRegistry>().lights)
    if (l->IsActiveAndEnabled() && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

RenderSettings& GetRenderSettings(App& app) {
  return app.State<RenderSettings>();
}

}  // namespace engine

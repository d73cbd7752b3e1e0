#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class RectTransform;
}

namespace game {

// Turns its node on unscaled time while active.
class LoadingSpinner : public engine::Component {
 public:
  float degreesPerSecond = -300;

 protected:
  void Update() override;
};

// A spinning ring of fading dots, `size` across, centred on `parent` moved by `offset`; it
// takes no touches and shows over any background.
engine::ui::RectTransform& CreateLoadingMark(engine::SceneObject& parent, const std::string& name,
                                             float size, glm::vec2 offset = {0, 0},
                                             glm::vec4 color = {1, 1, 1, 1});

}  // namespace game

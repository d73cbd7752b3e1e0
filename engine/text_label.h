#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

// Stand-in for the UI toolkit's text widget: the text and colour a label
// shows. The widget tree replaces it when it lands.
class TextLabel : public Component {
 public:
  std::string text;
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace engine

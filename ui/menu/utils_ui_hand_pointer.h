#pragma once

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
}

namespace game {

// A marker that shows where the primary pointer presses the screen.
class Utils_UiHandPointer : public engine::Component {
 public:
  engine::ui::Image* img = nullptr;

 protected:
  void Update() override;
};

// A round marker under `parent` ("HandPointer"), hidden until a press.
Utils_UiHandPointer& CreateHandPointer(engine::SceneObject& parent);

}  // namespace game

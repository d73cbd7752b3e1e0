#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class RectTransform;
}

namespace game {

// A cursor that follows one finger (or the mouse while no finger is down), for screen captures.
class TestUiPointer : public engine::Component {
 public:
  engine::ui::RectTransform* cursor = nullptr;
  engine::ui::RectTransform* canvasRect = nullptr;
  engine::Camera* uiCamera = nullptr;
  // The finger followed; -1 for none.
  int activeFingerId = -1;

 protected:
  void Start() override;
  void Update() override;

 private:
  void Show(bool visible);
  void MoveTo(glm::vec2 screen);
};

// A cursor under the canvas node `canvasRoot` ("TestUiPointer/Cursor").
TestUiPointer& CreateTestUiPointer(engine::SceneObject& canvasRoot);

}  // namespace game

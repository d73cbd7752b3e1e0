#pragma once

#include "engine/component.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
}
}  // namespace engine

namespace game::DrawIt::UI {

// A drawing tool's button: shows whether it is the selected tool and whether it can be pressed.
class ToolButton : public engine::Component {
 public:
  engine::SceneObject* selectedImage = nullptr;
  engine::SceneObject* unselectedImage = nullptr;
  engine::SceneObject* interactableImage = nullptr;
  engine::SceneObject* nonInteractableImage = nullptr;
  engine::ui::Button* button = nullptr;

  void SetSelected(bool selected);
  void SetInteractable(bool interactable);
  bool IsSelected() const { return selected_; }

 protected:
  void Awake() override;

 private:
  bool selected_ = false;
};

}  // namespace game::DrawIt::UI

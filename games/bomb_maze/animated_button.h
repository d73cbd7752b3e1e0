#pragma once

#include "engine/component.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
}
}  // namespace engine

namespace game::Vadiduriz {

// An on-screen button whose bright face shows only while it can be used.
class AnimatedButton : public engine::Component {
 public:
  engine::ui::Button* button = nullptr;
  engine::SceneObject* buttonInteractableImage = nullptr;

  void SetInteractable(bool value);
  bool IsInteractable() const { return interactable_; }

 private:
  bool interactable_ = true;
};

}  // namespace game::Vadiduriz

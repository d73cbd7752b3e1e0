#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/ui/events.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class RectTransform;
}  // namespace engine::ui

namespace game {

// A button whose face sits raised and sinks while it is pressed.
class Ui_CustomButton : public engine::Component,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler {
 public:
  // Height of the raised face above the button's base.
  static constexpr float kRaisedY = 19;

  engine::ui::Button* button = nullptr;
  // The parts of the button face.
  std::vector<engine::ui::RectTransform*> childs;

  // Sets the button's interactable flag and raises (interactable) or lowers the face.
  void ChangeInteractableStatus(bool isInteractable);

  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;

 protected:
  void Start() override;

 private:
  bool Interactable() const;
  void PlaceFace(float y);
};

// A button under `parent` named `name`: a darker base and a raised "Face" with a "Label".
Ui_CustomButton& CreateCustomButton(engine::SceneObject& parent, const std::string& name,
                                    const std::string& label, glm::vec2 size, glm::vec4 color);

}  // namespace game

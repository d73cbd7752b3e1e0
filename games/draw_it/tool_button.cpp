/*
 * Switches pairs of scene objects so that one of each pair is active, and passes pressability on
 * to the engine button.
 */
#include "games/draw_it/tool_button.h"

#include "engine/scene_object.h"
#include "engine/ui/selectable.h"

namespace game::DrawIt::UI {

void ToolButton::Awake() {
  if (!button) button = GetObject().GetComponent<engine::ui::Button>();
}

void ToolButton::SetSelected(bool selected) {
  // Stored before the image check, so IsSelected is right even without images.
  selected_ = selected;
  if (!selectedImage || !unselectedImage) return;
  selectedImage->SetActive(selected);
  unselectedImage->SetActive(!selected);
}

void ToolButton::SetInteractable(bool interactable) {
  if (!interactableImage || !nonInteractableImage) return;
  if (button) button->SetInteractable(interactable);
  interactableImage->SetActive(interactable);
  nonInteractableImage->SetActive(!interactable);
}

}  // namespace game::DrawIt::UI

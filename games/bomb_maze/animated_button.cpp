/*
 * Keeps three things in step: the remembered flag, the button's own state and its bright face,
 * either of which may be absent.
 */
#include "games/bomb_maze/animated_button.h"

#include "engine/scene_object.h"
#include "engine/ui/selectable.h"

namespace game::Vadiduriz {

void AnimatedButton::SetInteractable(bool value) {
  interactable_ = value;
  if (button) button->SetInteractable(value);
  if (buttonInteractableImage) buttonInteractableImage->SetActive(value);
}

}  // namespace game::Vadiduriz

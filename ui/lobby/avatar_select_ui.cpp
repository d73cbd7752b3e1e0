/*
 * Turns a tap on an avatar tile into a choice of its index, handed to the onboarding step or to
 * the inspector, while each of the three setters writes the border, the lock icon and isLocked
 * together so that they can't disagree.
 */
#include "ui/lobby/avatar_select_ui.h"

#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/lobby/self_player_card_inspector_ui.h"
#include "ui/menu/on_boarding_character_selection.h"

namespace game {

void AvatarSelectUI::Start() {
  if (playerPicture) playerPicture->ConfigCard(index, false, false, 0);
}

void AvatarSelectUI::OnClicked() {
  // A locked tile gives neither haptic nor choice until SetSelected or SetUnselected unlocks it.
  if (isLocked) return;
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  if (isOnboarding) {
    if (onboarding) onboarding->OnClickAvatarImage(index);
    return;
  }
  if (inspectorUI) inspectorUI->OnClickedSetAvatarImageButton(index);
}

void AvatarSelectUI::SetSelected() {
  if (selectedBorder) selectedBorder->SetActive(true);
  if (lockedIcon) lockedIcon->SetActive(false);
  isLocked = false;
}

void AvatarSelectUI::SetUnselected() {
  if (selectedBorder) selectedBorder->SetActive(false);
  if (lockedIcon) lockedIcon->SetActive(false);
  isLocked = false;
}

void AvatarSelectUI::SetLocked() {
  if (selectedBorder) selectedBorder->SetActive(false);
  if (lockedIcon) lockedIcon->SetActive(true);
  isLocked = true;
}

}  // namespace game

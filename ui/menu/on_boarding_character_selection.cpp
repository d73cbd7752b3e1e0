/*
 * Lets the player pick an avatar, with the choices flying in from scattered places and being
 * thrown out again at the end. Prepare records each avatar's laid-out position and then scatters
 * them, so it has to run once, after avatarRects is filled and before OpenSelection. The Opening
 * routine tweens them home, a tap moves the highlight and stores the index, and closing hands over
 * to the permission screen.
 */
#include "ui/menu/on_boarding_character_selection.h"

#include <cmath>

#include "core/app/user_data.h"
#include "core/room/event_manager.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/avatar_select_ui.h"
#include "ui/menu/on_boarding_manager.h"
#include "ui/menu/on_boarding_permission.h"

namespace game {

glm::vec2 OnBoarding_CharacterSelection::RandomDirection() {
  // The x and y of a random direction in space, made a unit vector in the plane.
  engine::Random& random = GetApp().GetRandom();
  glm::vec3 v;
  // Points outside the unit sphere are drawn again, which keeps the directions even; the corners
  // of the cube would otherwise be favoured.
  do {
    v = {random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
  } while (glm::dot(v, v) > 1 || glm::dot(v, v) < 1e-6f);
  glm::vec2 flat(v.x, v.y);
  float length = glm::length(flat);
  // A direction almost along z leaves too short a flat part to divide by, so straight up stands in
  // for it.
  return length > 1e-4f ? flat / length : glm::vec2(0, 1);
}

void OnBoarding_CharacterSelection::Prepare() {
  imageStartPosses.clear();
  for (engine::ui::RectTransform* rect : avatarRects) {
    // A null rect still gets an entry, so that index i means the same avatar here as in
    // avatarRects.
    imageStartPosses.push_back(rect ? rect->AnchoredPosition() : glm::vec2(0));
    if (!rect) continue;
    rect->GetTransform().localScale = glm::vec3(0);
    rect->SetAnchoredPosition(rect->AnchoredPosition() + RandomDirection() * randomStrength);
  }
}

void OnBoarding_CharacterSelection::OpenSelection() {
  isOpen = true;
  if (continueButton) continueButton->GetObject().SetActive(false);
  StartRoutine(Opening());
}

engine::Routine OnBoarding_CharacterSelection::Opening() {
  if (headerGroup) headerGroup->alpha = 0;
  if (holder) holder->SetActive(true);
  if (!avatarImages.empty() && avatarImages.front()) avatarImages.front()->SetSelected();
  co_await engine::WaitSeconds(1);
  for (size_t i = 0; i < avatarRects.size(); ++i) {
    engine::ui::RectTransform* rect = avatarRects[i];
    if (!rect) continue;
    glm::vec2 home = i < imageStartPosses.size() ? imageStartPosses[i] : glm::vec2(0);
    engine::ui::TweenAnchorPos(*rect, home, 0.5f).SetEase(moveEase);
    engine::ui::TweenScale(*rect, 1.2f, 0.5f);
    // Starts are 0.1 s apart but each flight lasts 0.5 s, so avatar 3 sets off while avatar 0 is
    // still moving.
    co_await engine::WaitSeconds(0.1);
  }
  if (headerGroup) engine::ui::TweenAlpha(*headerGroup, 1, 0.4f);
  co_await engine::WaitSeconds(0.3);
  if (continueButton) continueButton->GetObject().SetActive(true);
}

void OnBoarding_CharacterSelection::OnClickAvatarImage(int index) {
  engine::App::Scope scope(GetApp());
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  for (AvatarSelectUI* avatar : avatarImages)
    if (avatar) avatar->SetUnselected();
  if (index >= 0 && index < static_cast<int>(avatarImages.size()) && avatarImages[index])
    avatarImages[index]->SetSelected();
  UserData::PlayerAvatarIndex(index);
}

void OnBoarding_CharacterSelection::CloseCharSelection() {
  // A second tap during the closing tweens stops here.
  if (!isOpen) return;
  engine::App::Scope scope(GetApp());
  if (continueButton) continueButton->SetInteractable(false);
  isOpen = false;
  if (headerGroup) {
    // The callback gets its own copy of the pointer instead of this. The header's 0.8 s fade
    // matches the avatars' shrink, so the holder is not switched off before they are gone.
    engine::SceneObject* h = holder;
    engine::ui::TweenAlpha(*headerGroup, 0, 0.8f).OnComplete([h] {
      if (h) h->SetActive(false);
    });
  }
  engine::Haptics* haptics = &GetApp().GetPlatform().Haptics();
  for (engine::ui::RectTransform* rect : avatarRects) {
    if (!rect) continue;
    engine::ui::TweenScale(*rect, 0.0f, 0.8f);
    engine::ui::TweenAnchorPos(*rect, rect->AnchoredPosition() + RandomDirection() * 1000.0f, 0.4f)
        .SetEase(engine::Ease::InSine)
        .OnComplete([haptics] { haptics->Play(engine::HapticPreset::LightImpact); });
  }
  if (botButton) botButton->SetTrigger("Close");
  if (manager && manager->permissionScreen) manager->permissionScreen->OpenPermissionScreen();
  if (EventManager* events = EventManager::I()) events->InvokePlayerUpdated();
}

}  // namespace game

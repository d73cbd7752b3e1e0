/*
 * Keeps a row of player pictures in step with who has agreed to continue. ConfigPictures builds
 * the slots with their pictures inactive, UserChecked finds a slot by the address of its record
 * and scales the picture in, and ResetChecks hides the pictures again while keeping the slots. The
 * slots live in liveElements between calls, so before ConfigPictures has run the other two find
 * nothing to do.
 */
#include "ui/hud/continue_by_user_consent.h"

#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/player_picture_ui.h"

namespace game {

namespace {

constexpr float kHiddenScale = 0.01f;

engine::ui::RectTransform* PictureRect(UI_UserConsentElement& slot) {
  return slot.playerPic ? slot.playerPic->GetObject().GetComponent<engine::ui::RectTransform>()
                        : nullptr;
}

}  // namespace

void UI_ContinueByUserConsent::ConfigPictures(
    const std::vector<const InGameUserDataContainer*>& records) {
  for (UI_UserConsentElement* slot : liveElements)
    if (slot) GetApp().Destroy(slot->GetObject());
  // Emptied before the early return below, so a missing holder or template never leaves pointers
  // to destroyed slots.
  liveElements.clear();
  if (!holder || !slotTemplate) return;
  for (const InGameUserDataContainer* record : records) {
    if (!record) continue;
    UI_UserConsentElement& slot = slotTemplate(*holder);
    slot.container = record;
    if (slot.playerPic) {
      slot.playerPic->ConfigCard(record->avatarIndex, false, false, 0);
      slot.playerPic->GetObject().SetActive(false);
    }
    liveElements.push_back(&slot);
  }
  // Counts the slots made, not the records passed: two records of which one is null give one slot,
  // and the strip stays hidden.
  holder->SetActive(liveElements.size() > 1);
}

void UI_ContinueByUserConsent::UserChecked(const InGameUserDataContainer* record) {
  for (UI_UserConsentElement* slot : liveElements) {
    if (!slot || slot->container != record || !slot->playerPic) continue;
    engine::ui::RectTransform* rect = PictureRect(*slot);
    if (!rect) continue;
    // A tween still running on this picture would fight over the scale, so it ends before the
    // restart from the hidden size.
    GetApp().Tweens().KillTarget(&rect->GetObject());
    rect->GetObject().GetTransform().localScale = glm::vec3(kHiddenScale);
    slot->playerPic->GetObject().SetActive(true);
    // The factory builds the picture 300 wide in a 112 slot, so 0.35 brings it to 105 and it fits.
    engine::ui::TweenScale(*rect, 0.35f, 0.15f).SetEase(engine::Ease::OutBack);
  }
}

void UI_ContinueByUserConsent::ResetChecks() {
  for (UI_UserConsentElement* slot : liveElements) {
    if (!slot || !slot->playerPic) continue;
    slot->playerPic->GetObject().SetActive(false);
    slot->playerPic->GetObject().GetTransform().localScale = glm::vec3(kHiddenScale);
  }
}

}  // namespace game

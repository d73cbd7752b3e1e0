/*
 * Animates a room counter from zero to its final amount while texts, images and the continue
 * button appear in turn. The running count is kept in roomAmountTween, so that reopening or
 * continuing can stop it. Continuing moves the parts away, fades the group and opens the name step
 * at once, so both screens are briefly on display together.
 */
#include "ui/menu/on_boarding_social.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/menu/on_boarding_manager.h"
#include "ui/menu/on_boarding_name_selection.h"

namespace game {

std::string OnBoarding_Social::FormatRoomAmount(int value) {
  // The format groups with commas and the next line turns each into a dot: 150000 becomes
  // "150,000", then "150.000"; 999 has no separator and stays as it is.
  std::string grouped = engine::text::Format("{0:N0}", value);
  std::replace(grouped.begin(), grouped.end(), ',', '.');
  return grouped;
}

void OnBoarding_Social::OpenSocialScreen() {
  engine::TweenManager& tweens = GetApp().Tweens();
  if (continueButton) continueButton->GetObject().SetActive(false);
  if (holder) holder->SetActive(true);
  // OnClickContinue leaves the group at alpha 0, so it is restored for a reopening.
  if (holderGroup) holderGroup->alpha = 1;
  if (roomAmountText)
    if (auto* rect = engine::ui::RectOf(roomAmountText->GetObject()))
      rect->GetTransform().localScale = glm::vec3(0.6f);
  if (topTextHolder) engine::ui::TweenAlpha(*topTextHolder, 1, 0.5f);
  if (imagesHolder) engine::ui::TweenAlpha(*imagesHolder, 1, 0.5f).SetDelay(0.5f);
  engine::ui::Button* button = continueButton;
  if (button) {
    // The button shows up after 1 second, halfway through the count, so the player need not wait
    // for the end.
    tweens.DelayedCall(1, [button] { button->GetObject().SetActive(true); })
        .SetTarget(&button->GetObject());
  }

  // A count left over from an earlier opening would write to the same label as the new one.
  if (roomAmountTween) roomAmountTween.Kill();
  roomAmountTween = {};
  engine::ui::Text* label = roomAmountText;
  // Without a label only the counter is left out; the button and the fades are already under way.
  if (!label) return;
  label->text = FormatRoomAmount(0);
  roomAmountTween = tweens
                        .Float(0, static_cast<float>(RoomAmount), CountSeconds,
                               [label](float v) {
                                 // Rounds to the nearest whole room. With the cubic ease-out the
                                 // count is 87.5% done at half time, so it shows 131.250 after 1
                                 // second and creeps up to 150.000 during the second one.
                                 label->text = FormatRoomAmount(static_cast<int>(std::lround(v)));
                               })
                        .SetEase(engine::Ease::OutCubic)
                        .SetTarget(&label->GetObject());
  if (auto* rect = engine::ui::RectOf(label->GetObject())) {
    // Grows from the 0.6 set above in the same time as the count, so the closing punch lands as
    // the number becomes final.
    engine::ui::TweenScale(*rect, 1.0f, CountSeconds)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([rect] { engine::ui::TweenPunchScale(*rect, glm::vec3(0.4f), 0.5f, 1, 0.1f); });
  }
}

void OnBoarding_Social::OnClickContinue() {
  // Freezes the number at the value shown when the player continues.
  if (roomAmountTween) roomAmountTween.Kill();
  if (continueAnimation) continueAnimation->SetTrigger("Close");
  if (imageHolderRect) engine::ui::TweenAnchorPos(*imageHolderRect, {0, -500}, 0.5f);
  if (textRect) engine::ui::TweenAnchorPos(*textRect, {0, 1000}, 0.5f);
  if (holderGroup) {
    engine::SceneObject* h = holder;
    engine::ui::TweenAlpha(*holderGroup, 0, 0.5f).OnComplete([h] {
      if (h) h->SetActive(false);
    });
  }
  if (continueButton) continueButton->SetInteractable(false);
  if (manager && manager->nameSelection) manager->nameSelection->OpenNameSelection();
}

}  // namespace game

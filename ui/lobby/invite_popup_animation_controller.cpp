/*
 * Animates the invite popup between the invite button and its place on screen, and ends a close
 * with a burst of dots. Opening and closing share currentSequence, and each kills what is running
 * before it builds its own, so the two don't pull on the frame at once. InviteCentre gives the
 * start point of an opening and the end point of a closing. The holder is activated before an
 * opening starts and deactivated after a closing has finished.
 */
#include "ui/lobby/invite_popup_animation_controller.h"

#include <cmath>

#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {

void UiDotBurst::Play() {
  engine::App& app = GetApp();
  for (int i = 0; i < count; ++i) {
    // Spreads the dots evenly over a full turn: with count 10 the step is 36 degrees, so dot 3
    // leaves at 108. A count of zero skips the loop and with it the division.
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    engine::ui::RectTransform& dot =
        Placeholder::Node(GetObject(), "Dot", {0.5f, 0.5f}, {dotSize, dotSize});
    engine::ui::Image& image = Placeholder::Panel(dot, {1.0f, 0.85f, 0.3f, 1}, dotSize / 2);
    image.raycastTarget = false;
    engine::ui::TweenAnchorPos(dot, {std::cos(angle) * distance, std::sin(angle) * distance},
                               duration)
        .SetEase(engine::Ease::OutQuad);
    engine::SceneObject* object = &dot.GetObject();
    engine::ui::TweenAlpha(image, 0, duration)
        .SetEase(engine::Ease::InQuad)
        .OnComplete([&app, object] { app.Destroy(*object); });
  }
}

glm::vec3 InvitePopUpAnimationController::InviteCentre() const {
  // Zero is also the frame's resting position, so without a button the popup just scales in place.
  if (!inviteRect || !popUpFrameRect) return glm::vec3(0);
  const engine::ui::Rect r = inviteRect->GetRect();
  const glm::vec3 world = inviteRect->TransformPoint(glm::vec3(r.Center(), 0));
  engine::ui::RectTransform* parent = popUpFrameRect->ParentRect();
  return parent ? parent->InverseTransformPoint(world) : world;
}

void InvitePopUpAnimationController::OpenInvitePopUp() {
  currentSequence.Kill();
  // Cleared here too, because a close cut short could otherwise leave it set and block the next
  // close.
  isClosing = false;
  if (invitePopUpHolder) invitePopUpHolder->SetActive(true);
  engine::TweenManager& tweens = GetApp().Tweens();
  currentSequence = tweens.NewSequence();
  if (popUpFrameRect) {
    popUpFrameRect->SetLocalPosition(InviteCentre());
    popUpFrameRect->GetTransform().localScale = glm::vec3(0);
    currentSequence
        .Insert(0, engine::ui::TweenLocalPosition(*popUpFrameRect, glm::vec3(0), 0.4f)
                       .SetEase(engine::Ease::OutSine))
        .Insert(0, engine::ui::TweenScale(*popUpFrameRect, glm::vec3(1), 0.4f)
                       .SetEase(engine::Ease::OutBack));
  }
  if (bgImage) {
    bgImage->color = glm::vec4(0, 0, 0, 0);
    currentSequence.Insert(
        0, engine::ui::TweenAlpha(*bgImage, 0.9f, 0.4f).SetEase(engine::Ease::OutSine));
  }
  currentSequence.SetTarget(&GetObject());
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

void InvitePopUpAnimationController::CloseInvitePopUp() {
  if (isClosing) return;
  isClosing = true;
  currentSequence.Kill();
  engine::TweenManager& tweens = GetApp().Tweens();
  currentSequence = tweens.NewSequence();
  // Nothing is reset first, so closing during an opening carries on from the position and scale
  // reached so far.
  if (popUpFrameRect)
    currentSequence
        .Insert(0, engine::ui::TweenLocalPosition(*popUpFrameRect, InviteCentre(), 0.25f)
                       .SetEase(engine::Ease::InSine))
        .Insert(0, engine::ui::TweenScale(*popUpFrameRect, glm::vec3(0), 0.25f)
                       .SetEase(engine::Ease::InBack));
  if (bgImage)
    currentSequence.Insert(
        0, engine::ui::TweenAlpha(*bgImage, 0, 0.25f).SetEase(engine::Ease::InSine));
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  currentSequence.SetTarget(&GetObject()).OnComplete([this] {
    if (inviteParticle) inviteParticle->Play();
    if (inviteRect)
      engine::ui::TweenPunchScale(*inviteRect, glm::vec3(0.1f), 0.5f, 1, 1)
          .SetEase(engine::Ease::OutSine);
    // Waits for the end of the shrink; deactivating the holder earlier would hide the animation.
    if (invitePopUpHolder) invitePopUpHolder->SetActive(false);
    isClosing = false;
  });
}

}  // namespace game

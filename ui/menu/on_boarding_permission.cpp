/*
 * Shows the player's name and character, asks for the microphone after a short delay and then
 * offers the continue button. Opening resets the screen and starts RequestPermission, a routine
 * that sets the answered flag and reveals the button when the request is over. OnClickNext
 * animates everything out and opens the rating step without waiting for the animations.
 */
#include "ui/menu/on_boarding_permission.h"

#include "call/app_permission_manager.h"
#include "core/app/character_model_config.h"
#include "core/app/user_data.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/menu/on_boarding_manager.h"
#include "ui/menu/on_boarding_rating.h"

namespace game {

void OnBoarding_Permission::OpenPermissionScreen() {
  engine::App::Scope scope(GetApp());
  // Reset together with the button, so a reopened screen does not report the answer of the
  // previous request.
  answered_ = false;
  if (continueButtonHolder) continueButtonHolder->SetActive(false);
  if (holder) holder->SetActive(true);
  if (playerNameText) playerNameText->text = UserData::Nickname();
  if (topText) {
    topText->alpha = 0;
    // Begins after 1 second and ends at 1.4, shortly before the character arrives at 1.5.
    engine::ui::TweenAlpha(*topText, 1, 0.4f).SetDelay(1);
  }
  if (offScreenCamSetup) offScreenCamSetup->SetActive(true);
  if (charModel) charModel->ConfigChar(UserData::PlayerAvatarIndex(), false);
  if (charImage) {
    charImage->SetAlpha(0);
    engine::ui::TweenAlpha(*charImage, 1, 0.4f);
  }
  if (noImageHolder) noImageHolder->SetActive(true);
  if (liveFootageImage) liveFootageImage->SetActive(false);
  if (charHolder) {
    // The character rises from 1600 units below its anchor to 100 below it.
    charHolder->SetAnchoredPosition({0, -1600});
    engine::ui::TweenAnchorPos(*charHolder, {0, -100}, 1.5f).SetEase(engine::Ease::OutSine);
  }
  if (particle) particle->Play();
  StartRoutine(RequestPermission());
}

engine::Routine OnBoarding_Permission::RequestPermission() {
  // At 2.5 seconds the entrance has been finished for a second, so the request does not cut into
  // it.
  co_await engine::WaitSeconds(RequestDelaySeconds);
  // Granted or refused alike, the player goes on.
  if (AppPermissionManager* permissions = AppPermissionManager::I())
    co_await permissions->RequestMicrophonePermission();
  // Reached once the awaited request has ended, or straight after the delay when there is no
  // permission manager, so the player is not held here for lack of one.
  answered_ = true;
  if (continueButtonHolder) continueButtonHolder->SetActive(true);
}

void OnBoarding_Permission::OnClickNext() {
  if (continueButtonAnimator) continueButtonAnimator->SetTrigger("Close");
  if (continueButton) {
    if (auto* rect = engine::ui::RectOf(continueButton->GetObject()))
      engine::ui::TweenScale(*rect, 0.0f, 0.4f);
    // Blocks a second click during the exit animation, which would open the rating screen again.
    continueButton->SetInteractable(false);
  }
  if (charHolder) {
    // The holder is captured by itself and switched off only after the 1 second slide; doing it
    // earlier would cut the character's exit short.
    engine::SceneObject* h = holder;
    engine::ui::TweenAnchorPos(*charHolder, {0, -1800}, 1)
        .SetEase(engine::Ease::OutSine)
        .OnComplete([h] {
          if (h) h->SetActive(false);
        });
  }
  if (topText) engine::ui::TweenAlpha(*topText, 0, 0.4f);
  if (offScreenCamSetup) offScreenCamSetup->SetActive(false);
  if (onboarding && onboarding->ratingScreen) onboarding->ratingScreen->OpenScreen();
}

}  // namespace game

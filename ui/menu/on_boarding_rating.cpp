/*
 * Plays the last step's entrance, triggers the store rating request and afterwards shows the
 * button that ends the flow. OpenScreen starts the AskForReview routine, which works on fixed
 * waits; CloseScreen hands control to the manager, which fades out and stores the completion.
 */
#include "ui/menu/on_boarding_rating.h"

#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_tweens.h"
#include "services/rate_us_handler.h"
#include "ui/menu/on_boarding_manager.h"

namespace game {

void OnBoarding_Rating::OpenScreen() {
  if (continueButtonHolder) continueButtonHolder->SetActive(false);
  if (topTextHolder) {
    topTextHolder->alpha = 0;
    engine::ui::TweenAlpha(*topTextHolder, 1, 0.4f).SetDelay(0.5f);
  }
  if (holder) holder->SetActive(true);
  if (particle) particle->Play();
  if (continueButton)
    if (auto* rect = engine::ui::RectOf(continueButton->GetObject())) {
      // Scaled to zero first so that the tween has something to grow from; it starts after 1
      // second.
      rect->GetTransform().localScale = glm::vec3(0);
      engine::ui::TweenScale(*rect, 1.0f, 0.4f).SetDelay(1);
    }
  StartRoutine(AskForReview());
}

engine::Routine OnBoarding_Rating::AskForReview() {
  co_await engine::WaitSeconds(2);
  if (Others::RateUsHandler* handler = Others::RateUsHandler::I()) handler->OnClickRateUs();
  co_await engine::WaitSeconds(1);
  // Appears about 3 seconds after opening (2 before the request, 1 after it), whether or not a
  // handler exists. The result of the request is not looked at.
  if (continueButtonHolder) continueButtonHolder->SetActive(true);
}

void OnBoarding_Rating::CloseScreen() {
  if (continueButtonAnimator) continueButtonAnimator->SetTrigger("Close");
  if (continueButton) continueButton->SetInteractable(false);
  // The screen leaves its own holder active: the manager fades the group and then switches off the
  // holder of the flow.
  if (manager) manager->CloseOnboarding();
}

}  // namespace game

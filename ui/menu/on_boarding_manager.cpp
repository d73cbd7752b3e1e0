/*
 * Runs the onboarding flow as a whole: decides at start whether it opens, swaps the menu for the
 * flow and back, and records completion. The screens' own code mostly moves from step to step by
 * calling the next screen through this manager's pointers, and the completion handlers here make
 * the same kind of hand-over. Every reference is optional, so an unset one skips its step.
 */
#include "ui/menu/on_boarding_manager.h"

#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/preferences.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_tweens.h"
#include "ui/menu/on_boarding_character_selection.h"
#include "ui/menu/on_boarding_name_selection.h"
#include "ui/menu/on_boarding_permission.h"
#include "ui/menu/on_boarding_rating.h"
#include "ui/menu/on_boarding_social.h"
#include "ui/menu/on_boarding_welcome.h"

namespace game {

bool OnBoardingManager::ShouldOpenOnLaunch() {
  // A key that was never written reads as 0, so a fresh install opens the flow; just the stored
  // value 1 suppresses it.
  return engine::App::Current().Prefs().GetInt(CompletedKey, 0) != 1;
}

void OnBoardingManager::StoreCompleted(engine::App& app) {
  engine::Preferences& prefs = app.Prefs();
  prefs.SetInt(CompletedKey, 1);
  prefs.Save();
}

void OnBoardingManager::Start() {
  if (openOnLaunch && ShouldOpenOnLaunch()) OpenOnBoarding();
}

bool OnBoardingManager::IsOpen() const {
  // Stays true during the closing fade, because the holder is switched off when the fade ends.
  return holder && holder->ActiveSelf();
}

void OnBoardingManager::OpenOnBoarding() {
  if (menuHolder) menuHolder->SetActive(false);
  if (onboardingCam) onboardingCam->SetActive(true);
  // CloseOnboarding fades this group to 0, so a second opening would be invisible without the
  // reset.
  if (group) group->alpha = 1;
  if (holder) holder->SetActive(true);
  if (particle) particle->Play();
  if (welcomeScreen) welcomeScreen->OpenScreen();
}

void OnBoardingManager::CloseOnboarding() {
  engine::App::Scope scope(GetApp());
  if (menuHolder) menuHolder->SetActive(true);
  engine::SceneObject* h = holder;
  engine::SceneObject* cam = onboardingCam;
  // Captures the two objects rather than this component. Both stay active until the 0.2 second
  // fade is over, while the menu is already back underneath.
  auto hide = [h, cam] {
    if (h) h->SetActive(false);
    if (cam) cam->SetActive(false);
  };
  if (group)
    engine::ui::TweenAlpha(*group, 0, 0.2f).OnComplete(hide);
  else
    hide();
  if (particle) particle->Stop();
  // Stored before the event goes out, so a listener that asks ShouldOpenOnLaunch gets false.
  StoreCompleted(GetApp());
  if (EventManager* events = EventManager::I()) events->InvokeOnBoardingComplete();
}

void OnBoardingManager::OnWelcomeCompleted() {
  if (socialScreen) socialScreen->OpenSocialScreen();
}

void OnBoardingManager::OnSocialScreenCompleted() {
  if (nameSelection) nameSelection->OpenNameSelection();
}

void OnBoardingManager::OnNameSelectionCompleted() {
  if (charSelectionScreen) charSelectionScreen->OpenSelection();
}

void OnBoardingManager::OnCharacterSelectionCompleted() {
  if (permissionScreen) permissionScreen->OpenPermissionScreen();
}

void OnBoardingManager::OnPermissionCompleted() {
  if (ratingScreen) ratingScreen->OpenScreen();
}

void OnBoardingManager::OnRateUsClossed() {
  CloseOnboarding();
}

}  // namespace game

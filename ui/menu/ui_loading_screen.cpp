/*
 * Runs a splash cover that hides the screen while a callback does its work. OpenLoading stores the
 * callback, shows the cover's objects and rebinds the animator; LoadingCoverClip sees the new
 * rebind count in its Update and starts the Play routine. Play calls back through OnMidSplash at
 * the middle and hides the objects at the end. Both components share one animator, wired in
 * CreateLoadingScreen.
 */
#include "ui/menu/ui_loading_screen.h"

#include "engine/animator.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

namespace game {

UI_LoadingScreen* UI_LoadingScreen::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<UI_LoadingScreen>() : nullptr;
}

void UI_LoadingScreen::Awake() {
  GetApp().SetSingleton(this);
}

void UI_LoadingScreen::OpenLoading(std::function<void()> callback) {
  // Only one callback is held: opening again before the middle replaces the earlier one, which
  // then does not run.
  onSplashMiddleCallback = std::move(callback);
  for (engine::SceneObject* object : allImages)
    if (object) object->SetActive(true);
  if (anim) {
    anim->SetEnabled(false);
    // The rebind is what the clip watches for, so this restarts the cover even while it is already
    // playing.
    anim->Rebind();
    anim->SetEnabled(true);
  }
  if (blockerImage) engine::ui::TweenAlpha(*blockerImage, 0.3f, 0.5f);
}

void UI_LoadingScreen::OnMidSplash() {
  if (onSplashMiddleCallback) onSplashMiddleCallback();
}

bool LoadingCoverClip::IsPlaying() const {
  // The handle stays set after the routine has ended, so a non-zero value alone does not mean that
  // it is playing.
  return playing_ != 0 && IsRoutineRunning(playing_);
}

void LoadingCoverClip::Update() {
  if (!anim || !anim->IsEnabled() || anim->RebindCount() == seenRebinds_) return;
  seenRebinds_ = anim->RebindCount();
  // The old run must stop first, or it would call OnMidSplash and hide the objects in the midst of
  // the new one.
  if (playing_) StopRoutine(playing_);
  playing_ = StartRoutine(Play());
}

engine::Routine LoadingCoverClip::Play() {
  if (cover) {
    cover->GetTransform().localScale = glm::vec3(0);
    engine::ui::TweenScale(*cover, 1.0f, halfDuration).SetEase(engine::Ease::OutCubic);
  }
  // This wait matches the scale tween's length: with 0.45 the callback comes after about 0.45 s
  // and the whole run takes about 0.9 s.
  co_await engine::WaitSeconds(halfDuration);
  if (screen) screen->OnMidSplash();
  if (cover) engine::ui::TweenScale(*cover, 0.0f, halfDuration).SetEase(engine::Ease::InCubic);
  co_await engine::WaitSeconds(halfDuration);
  if (!screen) co_return;
  for (engine::SceneObject* object : screen->allImages)
    if (object) object->SetActive(false);
  // Leaves the blocker clear for the fade of the next opening.
  if (screen->blockerImage) screen->blockerImage->SetAlpha(0);
}

UI_LoadingScreen& CreateLoadingScreen(engine::SceneObject& parent) {
  using namespace engine::ui;
  RectTransform& root = AddNode(parent, "LoadingScreen");
  root.FillParent();
  engine::SceneObject& node = root.GetObject();

  RectTransform& blocker = AddNode(node, "Blocker");
  blocker.FillParent();
  Image& blockerImage = blocker.GetObject().AddComponent<Image>();
  blockerImage.color = {0.02f, 0.02f, 0.06f, 0};

  RectTransform& cover = AddNode(node, "Cover");
  cover.sizeDelta = {2600, 2600};
  Image& coverImage = cover.GetObject().AddComponent<Image>();
  coverImage.color = {0.50f, 0.30f, 0.92f, 1};
  // Half of the 2600 side, which makes the square a circle; the dot does the same with 80 of 160.
  coverImage.cornerRadius = 1300;
  coverImage.raycastTarget = false;
  RectTransform& dot = AddNode(cover.GetObject(), "Dot");
  dot.sizeDelta = {160, 160};
  Image& dotImage = dot.GetObject().AddComponent<Image>();
  dotImage.color = {1, 1, 1, 0.9f};
  dotImage.cornerRadius = 80;
  dotImage.raycastTarget = false;

  auto& animator = node.AddComponent<engine::Animator>();
  auto& screen = node.AddComponent<UI_LoadingScreen>();
  screen.anim = &animator;
  screen.blockerImage = &blockerImage;
  screen.allImages = {&blocker.GetObject(), &cover.GetObject()};
  auto& clip = node.AddComponent<LoadingCoverClip>();
  clip.screen = &screen;
  clip.anim = &animator;
  clip.cover = &cover;
  // Only the two children are switched off. The root stays active so that the clip's Update can
  // notice an opening.
  blocker.GetObject().SetActive(false);
  cover.GetObject().SetActive(false);
  return screen;
}

}  // namespace game

#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class Image;
class RectTransform;
}  // namespace engine::ui

namespace game {

// A splash cover: its animation closes over the screen, calls back at its middle (when the
// screen is hidden) and opens again.
class UI_LoadingScreen : public engine::Component {
 public:
  // The last one created.
  static UI_LoadingScreen* I();

  engine::Animator* anim = nullptr;
  engine::ui::Image* blockerImage = nullptr;
  std::vector<engine::SceneObject*> allImages;
  std::function<void()> onSplashMiddleCallback;

  // Shows the cover and plays its animation from the start; `callback` runs at its middle.
  void OpenLoading(std::function<void()> callback);
  // Called by the cover's animation at its middle.
  void OnMidSplash();

 protected:
  void Awake() override;
};

// The cover's animation: plays when its animator is restarted. The cover grows over the screen,
// calls OnMidSplash, shrinks away and the cover's objects are hidden again.
class LoadingCoverClip : public engine::Component {
 public:
  UI_LoadingScreen* screen = nullptr;
  engine::Animator* anim = nullptr;
  engine::ui::RectTransform* cover = nullptr;
  // Seconds to close, and again to open.
  float halfDuration = 0.45f;

  bool IsPlaying() const;

 protected:
  void Update() override;

 private:
  engine::Routine Play();
  int seenRebinds_ = 0;
  engine::RoutineHandle playing_ = 0;
};

// The cover under `parent`: "LoadingScreen" with "Blocker" and "Cover", hidden until opened.
UI_LoadingScreen& CreateLoadingScreen(engine::SceneObject& parent);

}  // namespace game

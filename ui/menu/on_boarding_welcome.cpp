/*
 * Turns a vertical drag into a slide amount between 0 (closed) and 1 (open) and opens the next
 * step when it reaches 1. Prepare has to run first, since positions are computed from the closed
 * position it records. Each Update places the glow and particles, reads the pointer and, after a
 * release, moves the slide towards its snap target. Both dragging and snapping end in Open, which
 * works once.
 */
#include "ui/menu/on_boarding_welcome.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/menu/on_boarding_manager.h"
#include "ui/menu/on_boarding_social.h"

namespace game {

namespace {
// Tolerance for slide amounts; at the default distance of 900 it is 0.9 units.
constexpr float kNear = 0.001f;
}

void OnBoarding_Welcome::Prepare() {
  if (!slideHolder) return;
  slideParent = slideHolder->ParentRect();
  if (glowRect) glowStartPos = glowRect->AnchoredPosition();
  // Must be read before ApplySlide, which places the slide relative to it.
  slideClosedPos = slideHolder->AnchoredPosition();
  ApplySlide();
}

void OnBoarding_Welcome::OpenScreen() {
  if (mainHolder) mainHolder->SetActive(true);
}

void OnBoarding_Welcome::ApplySlide() {
  // An amount of 0.5 puts the slide 450 units above its closed position at the default distance.
  if (slideHolder)
    slideHolder->SetAnchoredPosition(slideClosedPos + glm::vec2(0, slideDistance * slideAmount));
}

bool OnBoarding_Welcome::PointerY(glm::vec2 screen, float& y) const {
  if (!slideParent) return false;
  engine::ui::Canvas* canvas = slideParent->RootCanvas();
  glm::vec2 local;
  // Measured in the parent's space because the slide itself moves during the drag; its own space
  // would shift under the finger.
  if (!engine::ui::ScreenPointToLocalPointInRectangle(
          *slideParent, screen, canvas ? canvas->EventCamera() : nullptr, local))
    return false;
  y = local.y;
  return true;
}

void OnBoarding_Welcome::Update() {
  if (completed || !slideHolder) return;
  // The glow moves against the slide: 450 units up for the slide means 450 down for the glow. It
  // uses the position from before this frame's input.
  if (glowRect)
    glowRect->SetAnchoredPosition(glowStartPos -
                                  (slideHolder->AnchoredPosition() - slideClosedPos));
  if (particle)
    particle->GetTransform().localScale = glm::vec3(1 + slideAmount * particleScaleScale);
  HandleInput();
  // HandleInput may have opened the card or started a new drag, so the state is checked again
  // before snapping.
  if (!completed && !isDragging && isSnapping) Snap();
}

void OnBoarding_Welcome::HandleInput() {
  const auto& pointers = GetApp().GetInput().Pointers();
  if (pointers.empty()) return;
  const engine::Pointer& primary = pointers.front();
  float y = 0;
  if (!PointerY(primary.position, y)) return;
  // Unscaled time keeps the swipe speed right when the game's time is slowed or paused.
  const float now = static_cast<float>(GetApp().GetTime().unscaledTime);
  switch (primary.phase) {
    case engine::PointerPhase::Began:
      isDragging = true;
      isSnapping = false;
      dragStartY = y;
      // The drag continues from the current amount, so catching the slide in mid-snap does not
      // make it jump.
      dragStartAmount = slideAmount;
      lastY = y;
      lastTime = now;
      dragVelocityY = 0;
      break;
    case engine::PointerPhase::Moved:
    // A resting finger is processed too: its unchanged position brings the velocity to 0, so a
    // pause before release does not count as a flick.
    case engine::PointerPhase::Stationary:
      if (isDragging) DragTo(y);
      break;
    case engine::PointerPhase::Ended:
      if (!isDragging) break;
      isDragging = false;
      // With the defaults, a release at 0.2 opens at 1000 units per second but falls back at 500;
      // from 0.35 upwards it opens at any speed.
      snapTarget =
          dragVelocityY > swipeOpenVelocity ? 1.0f : (slideAmount >= openThreshold ? 1.0f : 0.0f);
      isSnapping = true;
      break;
  }
}

void OnBoarding_Welcome::DragTo(float y) {
  // From a closed start, 315 units upwards give 315 / 900 = 0.35. Dragging below the start or past
  // the full distance is clamped.
  slideAmount = std::clamp(dragStartAmount + (y - dragStartY) / slideDistance, 0.0f, 1.0f);
  ApplySlide();
  if (slideAmount >= 1) {
    Open();
    return;
  }
  const float now = static_cast<float>(GetApp().GetTime().unscaledTime);
  // Avoids a division by zero when no time has passed; the last sample then stays the reference.
  if (now > lastTime) {
    dragVelocityY = (y - lastY) / (now - lastTime);
    lastY = y;
    lastTime = now;
  }
}

void OnBoarding_Welcome::Snap() {
  // At a speed of 10 the whole way takes a tenth of a second. The min and max below stop the slide
  // exactly at the target when a step is too long.
  const float step = snapSpeed * GetApp().GetTime().unscaledDeltaTime;
  if (slideAmount < snapTarget)
    slideAmount = std::min(snapTarget, slideAmount + step);
  else
    slideAmount = std::max(snapTarget, slideAmount - step);
  ApplySlide();
  if (std::abs(slideAmount - 1) < kNear) {
    Open();
    return;
  }
  if (std::abs(slideAmount - snapTarget) < kNear) isSnapping = false;
}

void OnBoarding_Welcome::Open() {
  if (completed) return;
  isDragging = false;
  isSnapping = false;
  // Set before the next screen opens; from then on Update returns at once and a repeated Open does
  // nothing.
  completed = true;
  slideAmount = 1;
  ApplySlide();
  if (mainHolder) mainHolder->SetActive(false);
  if (manager && manager->socialScreen) manager->socialScreen->OpenSocialScreen();
}

}  // namespace game

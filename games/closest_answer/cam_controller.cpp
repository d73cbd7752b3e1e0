/*
 * Turns pointer drags into camera rotation and height, then lets the turn coast after release.
 * Each frame, Update reduces the engine's pointers to one down, held or up state, and Step applies
 * it without touching the input system.
 */
#include "games/closest_answer/cam_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/transform.h"
#include "engine/ui/ui_system.h"
#include "games/closest_answer/stage_math.h"

namespace game::ClosestAnswer {

// Multiplying on the left turns the rig about the outer vertical axis, whatever its own tilt.
void CamController::Turn(float degrees) {
  engine::Transform& t = GetTransform();
  t.SetRotation(Yaw(degrees) * t.Rotation());
}

void CamController::Step(const Pointer& pointer, glm::vec2 screen, float dt) {
  // Restarting from the press position keeps the first held frame from jumping by the distance to
  // the previous drag.
  if (pointer.down) {
    _dragging = true;
    _lastPointerPos = pointer.position;
    if (cancelInertiaOnNewDrag) _angularVelocity = 0;
  }
  if (_dragging && pointer.held) {
    const glm::vec2 delta = pointer.position - _lastPointerPos;
    _lastPointerPos = pointer.position;
    // Measured as a share of the screen, so it doesn't depend on resolution: 480 of 1920 pixels
    // gives 45 degrees.
    const float yaw = screen.x > 0 ? delta.x / screen.x * rotationPerScreenWidth : 0;
    if (std::fabs(yaw) > std::numeric_limits<float>::min()) Turn(yaw);
    // Overwritten on every held frame, so a finger that rests before lifting leaves no coasting.
    _angularVelocity = dt > 0 ? yaw / dt : 0;
    if (maxAngularSpeed > 0)
      _angularVelocity = std::clamp(_angularVelocity, -maxAngularSpeed, maxAngularSpeed);
    if (enableVerticalTranslation && screen.y > 0) {
      glm::vec3 p = GetTransform().Position();
      p.y = std::clamp(p.y + delta.y / screen.y * translationPerScreenHeight, minY, maxY);
      GetTransform().SetPosition(p);
    }
  }
  if (pointer.up) _dragging = false;
  if (_dragging) return;
  if (std::fabs(_angularVelocity) > 0.0001f) {
    Turn(_angularVelocity * dt);
    // Exponential decay slows equally at any frame rate; with damping 3, about 5% of the speed is
    // left after a second.
    _angularVelocity *= std::exp(-damping * dt);
    if (std::fabs(_angularVelocity) < 0.01f) _angularVelocity = 0;
  }
}

void CamController::Update() {
  engine::App& app = GetApp();
  const engine::Input& input = app.GetInput();
  Pointer pointer;
  // The first pointer counts (a touch, or the mouse on a desktop).
  const engine::Pointer* first = nullptr;
  if (tracking_) first = input.PointerById(pointerId_);
  if (!first && !input.Pointers().empty()) first = &input.Pointers().front();
  if (first) {
    pointer.position = first->position;
    if (first->phase == engine::PointerPhase::Began) {
      // A drag that starts on a screen control belongs to the control.
      pointer.down = !engine::ui::UiSystem::Of(app).IsPointerOverUi(first->id);
      // A press on a control leaves this false, so the later movement of that pointer is ignored.
      tracking_ = pointer.down;
      pointerId_ = first->id;
    } else if (tracking_ && first->id == pointerId_) {
      pointer.held = first->phase != engine::PointerPhase::Ended;
      pointer.up = first->phase == engine::PointerPhase::Ended;
      if (pointer.up) tracking_ = false;
    }
  } else if (tracking_) {
    // The pointer vanished without an end phase, so a release is made up to finish the drag.
    pointer.up = true;
    tracking_ = false;
  }
  const engine::Screen& screen = app.GetScreen();
  Step(pointer, {static_cast<float>(screen.width), static_cast<float>(screen.height)},
       app.GetTime().deltaTime);
}

}  // namespace game::ClosestAnswer

/*
 * Scrolls a content rectangle by changing its anchored position and comparing its bounds with the
 * view's. UpdateBounds measures both in the view's space, and CalculateOffset turns the result
 * into the shift that closes a gap at an edge, so bounds must be fresh before an offset is asked
 * for. Pointer events set the position directly while a drag is on. StepMotion runs once per frame
 * to apply spring and inertia, track drag velocity and raise the change event.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// Approximates the exponential decay of a critically damped spring with a polynomial, so a step
// stays stable at a large dt. The caller keeps `velocity` between calls, as it carries the motion
// from one step to the next.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float dt) {
  // Keeps the division below finite when smoothTime is 0.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance to maxSpeed * smoothTime caps the speed; the working target is then
  // moved to match.
  change = std::clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step passed the real target, so the result snaps to it and the velocity ends at
  // 0 instead of oscillating.
  if ((originalTo - current > 0.0f) == (out > originalTo)) {
    out = originalTo;
    velocity = dt > 0 ? (out - originalTo) / dt : 0;
  }
  return out;
}

namespace {
// Gives the visible overshoot for a given pull, with growing resistance that never reaches
// viewSize. A pull of 100 in a view of 100 shows 100 * (1 - 1 / 1.55), about 35.5. The sign
// follows the pull.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}
}  // namespace

RectTransform* ScrollRect::ViewRect() const {
  if (viewport && !viewport->IsDestroyed()) return viewport;
  return RectOf(GetObject());
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = ViewRect();
  if (!view) return;
  viewBounds_ = view->GetRect();
  // With no content the bounds become an empty rectangle, so old values are not used again.
  if (!content || content->IsDestroyed()) {
    contentBounds_ = Rect{};
    return;
  }
  // The content's corners in the view's space.
  glm::mat4 toView = glm::inverse(view->CanvasMatrix()) * content->CanvasMatrix();
  Rect cr = content->GetRect();
  // Starts inverted so that the first corner sets both limits. All four corners are needed because
  // a rotated content can have its extremes at any of them.
  glm::vec2 mn(1e30f), mx(-1e30f);
  for (glm::vec2 p : {cr.Min(), cr.Max(), glm::vec2(cr.x, cr.YMax()), glm::vec2(cr.XMax(), cr.y)}) {
    glm::vec2 q(toView * glm::vec4(p, 0, 1));
    mn = glm::min(mn, q);
    mx = glm::max(mx, q);
  }
  glm::vec2 size = mx - mn;
  glm::vec2 center = (mn + mx) * 0.5f;
  // A content smaller than the view counts as view-sized, placed by its pivot.
  glm::vec2 excess = viewBounds_.Size() - size;
  for (int a = 0; a < 2; ++a) {
    if (excess[a] > 0) {
      // The padding goes on the side away from the pivot. A content 60 wide at 0..60 with pivot 0
      // in a view of 100 has its center moved from 30 to 50, giving 0..100, so its left edge stays
      // put.
      center[a] -= excess[a] * (content->pivot[a] - 0.5f);
      size[a] = viewBounds_.Size()[a];
    }
  }
  contentBounds_ = Rect::MinMax(center - size * 0.5f, center + size * 0.5f);
}

// Returns the correction needed if the content were moved by `delta`, without moving it. With a
// view of 0..100 and content at -50..150, a delta of 70 gives 20..220 and a correction of -20.
// Gaps within 0.001 count as none, and an axis that is switched off gets 0.
glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
  glm::vec2 offset(0);
  if (movementType == MovementType::Unrestricted) return offset;
  glm::vec2 mn = contentBounds_.Min(), mx = contentBounds_.Max();
  if (horizontal) {
    mn.x += delta.x;
    mx.x += delta.x;
    float maxOffset = viewBounds_.XMax() - mx.x;
    float minOffset = viewBounds_.x - mn.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    mn.y += delta.y;
    mx.y += delta.y;
    float maxOffset = viewBounds_.YMax() - mx.y;
    float minOffset = viewBounds_.y - mn.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
  if (!content || content->IsDestroyed()) return;
  glm::vec2 current = content->AnchoredPosition();
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position != current) {
    content->SetAnchoredPosition(position);
    // Later offset calculations in the same frame rely on bounds that match the new position.
    UpdateBounds();
  }
}

// A press stops a content that is still gliding, even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& /*e*/) {
  velocity = glm::vec2(0);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!IsActiveAndEnabled() || !content || content->IsDestroyed()) return;
  RectTransform* view = ViewRect();
  if (!view) return;
  UpdateBounds();
  // From the press, so the content keeps up with the pointer past the drag threshold.
  if (!ScreenPointToLocalPointInRectangle(*view, e.pressPosition, e.pressEventCamera,
                                          pointerStartLocal_))
    return;
  contentStart_ = content->AnchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !IsActiveAndEnabled() || !content || content->IsDestroyed()) return;
  RectTransform* view = ViewRect();
  glm::vec2 local;
  if (!view || !ScreenPointToLocalPointInRectangle(*view, e.position, e.pressEventCamera, local))
    return;
  UpdateBounds();
  // Computed from the start of the drag rather than the last event, so rubber-band resistance does
  // not build up from event to event.
  glm::vec2 position = contentStart_ + (local - pointerStartLocal_);
  glm::vec2 offset = CalculateOffset(position - content->AnchoredPosition());
  // This puts the content at the edge; the elastic case then lets it out again by the damped
  // amount. An offset of -100 in a view of 100 ends about 35.5 past the edge.
  position += offset;
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.height);
  }
  SetContentAnchoredPosition(position);
}

// Velocity is kept, so StepMotion carries on from the speed of the drag.
void ScrollRect::OnEndDrag(PointerEventData& /*e*/) {
  dragging_ = false;
}

// Clearing the flag makes OnDrag ignore further events until a new drag begins.
void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity = glm::vec2(0);
}

void ScrollRect::LateUpdate() {
  StepMotion(GetApp().GetTime().unscaledDeltaTime);
}

void ScrollRect::StepMotion(float dt) {
  if (!content || content->IsDestroyed()) return;
  UpdateBounds();
  glm::vec2 offset = CalculateOffset(glm::vec2(0));
  glm::vec2 position = content->AnchoredPosition();
  if (!dragging_ && (offset != glm::vec2(0) || velocity != glm::vec2(0)) && dt > 0) {
    for (int a = 0; a < 2; ++a) {
      if (movementType == MovementType::Elastic && offset[a] != 0) {
        float speed = velocity[a];
        float smooth = elasticity;
        // The spring starts from the current velocity, so a fling past the edge slows and returns
        // smoothly.
        position[a] = SmoothDamp(position[a], position[a] + offset[a], speed, smooth, 1e30f, dt);
        if (std::abs(speed) < 1) speed = 0;
        velocity[a] = speed;
      } else if (inertia) {
        // The power makes the decay independent of frame rate: at 0.135, a speed of 500 falls to
        // 67.5 after one second, however many steps that takes.
        velocity[a] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity[a]) < 1) velocity[a] = 0;
        position[a] += velocity[a] * dt;
      } else {
        velocity[a] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // Checked against the proposed position, so the content is never placed outside and then
      // pulled back.
      offset = CalculateOffset(position - content->AnchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  glm::vec2 now = content->AnchoredPosition();
  if (dragging_ && inertia && dt > 0 && hasPrev_) {
    glm::vec2 newVelocity = (now - prevPosition_) / dt;
    // Blends towards the measured speed to smooth out jitter: a dt of 0.02 takes 20% of the new
    // value, and 0.1 or more takes all of it.
    velocity = velocity + (newVelocity - velocity) * std::min(dt * 10, 1.0f);
  }
  // Compares with the previous step, so moves made from elsewhere are reported too. The first step
  // only records the position, and a move made by a listener is reported on the next step.
  if (hasPrev_ && now != prevPosition_) onValueChanged.Invoke(NormalizedPosition());
  prevPosition_ = now;
  hasPrev_ = true;
}

glm::vec2 ScrollRect::NormalizedPosition() {
  UpdateBounds();
  glm::vec2 out(0);
  for (int a = 0; a < 2; ++a) {
    // The length that can be scrolled. When there is none the division is skipped and the answer
    // is 0 or 1, depending on the side the content sits.
    float hidden = contentBounds_.Size()[a] - viewBounds_.Size()[a];
    if (hidden <= 0.001f)
      out[a] = viewBounds_.Min()[a] > contentBounds_.Min()[a] + 0.001f ? 1.0f : 0.0f;
    else
      out[a] = (viewBounds_.Min()[a] - contentBounds_.Min()[a]) / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
  SetNormalizedPositionAxis(position.x, 0);
  SetNormalizedPositionAxis(position.y, 1);
}

void ScrollRect::SetNormalizedPositionAxis(float value, int axis) {
  if (!content || content->IsDestroyed()) return;
  UpdateBounds();
  float hidden = contentBounds_.Size()[axis] - viewBounds_.Size()[axis];
  // With a view starting at 0 and 100 units hidden, a value of 0.25 puts the content's minimum
  // edge at -25. The value is not clamped, so one outside 0..1 goes past the edge.
  float contentMin = viewBounds_.Min()[axis] - value * hidden;
  glm::vec2 pos = content->AnchoredPosition();
  float next = pos[axis] + contentMin - contentBounds_.Min()[axis];
  if (std::abs(next - pos[axis]) > 0.01f) {
    pos[axis] = next;
    content->SetAnchoredPosition(pos);
    velocity[axis] = 0;
    UpdateBounds();
  }
}

}  // namespace engine::ui

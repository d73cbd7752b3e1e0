/*
 * Maps between a value, its 0..1 position in the range, and the anchors of a fill and a handle.
 * Pointer input becomes a position in UpdateDrag, then passes through SetNormalizedValue to Set,
 * the one place that stores the value, redraws and notifies.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {
int AxisOf(Slider::Direction d) {
  return d == Slider::Direction::LeftToRight || d == Slider::Direction::RightToLeft ? 0 : 1;
}
bool Reversed(Slider::Direction d) {
  return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom;
}
}  // namespace

void Slider::Start() {
  UpdateVisuals();
}

void Slider::Set(float value, bool notify) {
  // The limits may be given in reverse, while std::clamp needs them in order.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN would pass through the clamp and then never compare equal, so it and infinities become the
  // lower limit.
  if (!std::isfinite(value)) value = lo;
  value = std::clamp(value, lo, hi);
  if (wholeNumbers) value = std::round(value);
  if (value == value_) {
    // Redrawn even when unchanged, since the range or direction may have been edited since the
    // last call.
    UpdateVisuals();
    return;
  }
  value_ = value;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float value) {
  Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
  Set(value, false);
}

// Also works for a reversed range: from 10 down to 0, a value of 7.5 gives 0.25. An empty range
// gives 0 and avoids dividing by zero.
float Slider::NormalizedValue() const {
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
  SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
  int axis = AxisOf(direction);
  float t = NormalizedValue();
  if (fillRect && !fillRect->IsDestroyed()) {
    glm::vec2 mn = fillRect->anchorMin, mx = fillRect->anchorMax;
    if (Reversed(direction)) {
      // A reversed fill grows from the far end: at t = 0.25 it spans 0.75..1.
      mn[axis] = 1 - t;
      mx[axis] = 1;
    } else {
      mn[axis] = 0;
      mx[axis] = t;
    }
    fillRect->SetAnchors(mn, mx);
  }
  if (handleRect && !handleRect->IsDestroyed()) {
    glm::vec2 mn = handleRect->anchorMin, mx = handleRect->anchorMax;
    float at = Reversed(direction) ? 1 - t : t;
    // Equal anchors pin the handle to a point on this axis; the other axis keeps its anchors.
    mn[axis] = mx[axis] = at;
    handleRect->SetAnchors(mn, mx);
  }
}

// Measures along the parent of the handle or fill, because their anchors are fractions of that
// parent. The slider's own rectangle is the last resort.
void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* area = nullptr;
  if (handleRect && !handleRect->IsDestroyed()) area = handleRect->ParentRect();
  if (!area && fillRect && !fillRect->IsDestroyed()) area = fillRect->ParentRect();
  if (!area) area = RectOf(GetObject());
  if (!area) return;
  glm::vec2 local;
  if (!ScreenPointToLocalPointInRectangle(*area, e.position, e.pressEventCamera, local)) return;
  Rect r = area->GetRect();
  int axis = AxisOf(direction);
  if (r.Size()[axis] <= 0) return;
  float t = std::clamp((local[axis] - r.Min()[axis]) / r.Size()[axis], 0.0f, 1.0f);
  if (Reversed(direction)) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
  // Lets the handle follow small movements at once.
  e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  UpdateDrag(e);
}

}  // namespace engine::ui

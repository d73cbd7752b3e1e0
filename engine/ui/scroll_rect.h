#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class RectTransform;

// Drags its content inside a viewport, with inertia after release and an
// elastic (or clamped) pull back inside the bounds. Runs on unscaled time.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  RectTransform* content = nullptr;
  // The visible area; the scroll view's own node when not set.
  RectTransform* viewport = nullptr;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second
  // Normalised position after each move.
  Event<glm::vec2> onValueChanged;

  glm::vec2 velocity{0};

  // 0 at the left / bottom, 1 at the right / top.
  glm::vec2 NormalizedPosition();
  void SetNormalizedPosition(glm::vec2 position);
  float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() { return NormalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 1); }
  void SetContentAnchoredPosition(glm::vec2 position);
  void StopMovement() { velocity = glm::vec2(0); }
  bool IsDragging() const { return dragging_; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

  // One frame of inertia and spring; LateUpdate runs it with the unscaled delta.
  void StepMotion(float dt);

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RectTransform* ViewRect() const;
  void UpdateBounds();
  glm::vec2 CalculateOffset(glm::vec2 delta) const;
  void SetNormalizedPositionAxis(float value, int axis);

  Rect viewBounds_;
  Rect contentBounds_;
  glm::vec2 pointerStartLocal_{0};
  glm::vec2 contentStart_{0};
  glm::vec2 prevPosition_{0};
  bool dragging_ = false;
  bool hasPrev_ = false;
};

// Unity-style critically damped spring toward `target`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float dt);

}  // namespace engine::ui

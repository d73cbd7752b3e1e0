#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/rect_transform.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace engine::ui {

class Graphic;

struct RaycastResult {
  SceneObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  glm::vec2 screenPosition{0};
  glm::vec3 worldPosition{0};  // in the canvas's world
  bool IsValid() const { return gameObject != nullptr; }
};

// One pointer as the UI sees it. Positions are screen pixels, y up.
// Pointer ids: touches >= 0, the mouse negative (-1).
class PointerEventData {
 public:
  int pointerId = 0;
  glm::vec2 position{0};
  glm::vec2 delta{0};
  glm::vec2 pressPosition{0};
  float clickTime = 0;
  int clickCount = 0;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  Camera* pressEventCamera = nullptr;
  Camera* enterEventCamera = nullptr;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  SceneObject* PointerEnter() const { return enter_.Get(); }
  SceneObject* PointerPress() const { return press_.Get(); }
  SceneObject* RawPointerPress() const { return rawPress_.Get(); }
  SceneObject* PointerDrag() const { return drag_.Get(); }
  // Nodes the pointer is over, from the hit upwards.
  std::vector<SceneObject*> Hovered() const;
  bool IsPointerMoving() const { return delta != glm::vec2(0); }

  void Use() { used_ = true; }
  bool Used() const { return used_; }

 private:
  friend class UiSystem;
  NodeRef enter_, press_, rawPress_, drag_, click_;
  std::vector<NodeRef> hovered_;
  bool used_ = false;
};

// Handlers a component implements to receive pointer events. An event goes
// to the first node, from the one hit upwards, with an enabled component that
// handles it; enter and exit go to every node entered or left.
struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
// A press and release over the same node without a drag in between.
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct ISelectHandler {
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
struct IDeselectHandler {
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

}  // namespace engine::ui

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/ui/rect.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Canvas;
class CanvasGroup;
class Mask;
class Graphic;
class LayoutGroup;
class LayoutElement;
class ContentSizeFitter;

enum class Axis { Horizontal = 0, Vertical = 1 };
enum class Edge { Left, Right, Top, Bottom };

// The rectangle of a UI node, placed in its parent's rectangle by anchors
// (fractions of the parent), a pivot (fraction of its own size), an anchored
// position (pivot relative to the anchors' reference point) and a size delta
// (size minus the anchors' span). Rotation and scale are the object's
// transform; the transform's local position is kept in step with the
// anchored position both ways. Units are canvas units, y up.
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 sizeDelta{100.0f};

  glm::vec2 AnchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 position);
  void SetAnchoredPositionX(float x);
  void SetAnchoredPositionY(float y);
  // Pivot position in the parent's space (relative to the parent's pivot); z is the transform's.
  glm::vec3 LocalPosition() const;
  void SetLocalPosition(const glm::vec3& position);

  void SetAnchors(glm::vec2 min, glm::vec2 max);
  // Stretches over the parent with these insets.
  void FillParent(const RectOffset& insets = {});
  glm::vec2 OffsetMin() const;
  glm::vec2 OffsetMax() const;
  void SetOffsetMin(glm::vec2 offset);
  void SetOffsetMax(glm::vec2 offset);

  // Own rectangle in local space (the pivot at the origin).
  Rect GetRect() const;
  glm::vec2 Size() const;
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // The same with the parent's rect known (a layout group placing its children).
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size, const Rect& parentRect);

  RectTransform* ParentRect() const;
  // The canvas this node is drawn by (the top-most canvas above it, or its own).
  Canvas* RootCanvas() const;

  // Local space to the parent's space.
  glm::mat4 LocalMatrix() const;
  // Local space to the root canvas's space.
  glm::mat4 CanvasMatrix() const;
  // Local space to the canvas's world: screen pixels for screen-space
  // canvases, the scene's world for world-space ones.
  glm::mat4 WorldMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 WorldPosition() const;
  void SetWorldPosition(const glm::vec3& world);
  // Bottom-left, top-left, top-right, bottom-right, in the canvas's world.
  std::array<glm::vec3, 4> WorldCorners() const;

  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Expires when this component goes; guards references held across frames.
  std::weak_ptr<int> Token() const { return token_; }

  // UI components on the same object, found once and refreshed when the object's components
  // change.
  struct Parts {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    Mask* mask = nullptr;
    Graphic* graphic = nullptr;
    LayoutGroup* layoutGroup = nullptr;
    LayoutElement* layoutElement = nullptr;
    ContentSizeFitter* fitter = nullptr;
  };
  const Parts& GetParts() const;

  // Internal: the UI pass's fast path with the parent's rectangle known.
  void PassSync(const Rect* parentRect);
  glm::vec2 SizeIn(const Rect* parentRect) const;
  // LocalMatrix once PassSync has placed the transform.
  glm::mat4 SyncedLocalMatrix() const;

 private:
  glm::vec2 AnchorReference(const Rect* parentRect) const;
  bool ParentRectOf(Rect& out) const;
  bool IsScreenRoot() const;
  void Pull(const Rect* parentRect) const;
  void Push(const Rect* parentRect) const;
  void SetInsetAndSize(Edge edge, float inset, float size, const Rect* parentRect);

  mutable glm::vec2 anchored_{0};
  mutable glm::vec2 written_{0};
  mutable bool wrote_ = false;
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
  mutable Parts parts_;
  mutable uint64_t partsVersion_ = 0;  // the object's components version parts_ is for
};

// A reference to a UI node that notices when the node is gone.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(SceneObject* object);  // NOLINT(google-explicit-constructor)
  SceneObject* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const NodeRef& o) const { return Get() == o.Get(); }
  bool Is(const SceneObject* o) const { return o && Get() == o; }

 private:
  SceneObject* object_ = nullptr;
  std::weak_ptr<int> token_;
};

// A screen point (pixels, y up) in a node's local space: straight for
// screen-space canvases, through `camera` (or the canvas's event camera) onto
// the node's plane for world-space ones. False when the ray misses the plane.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screen,
                                        const Camera* camera, glm::vec2& local);
bool RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screen,
                                  const Camera* camera = nullptr);
// A node's screen rectangle: the box around its corners in pixels.
Rect ScreenRect(const RectTransform& rect);

// Adds a child node with a RectTransform.
RectTransform& AddNode(SceneObject& parent, std::string name);
RectTransform* RectOf(SceneObject& object);
const RectTransform* RectOf(const SceneObject& object);

}  // namespace engine::ui

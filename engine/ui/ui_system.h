#pragma once

#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/events.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_layout.h"

namespace engine {
class App;
class SceneObject;
}  // namespace engine

namespace engine::ui {

class Canvas;
class Graphic;
class RectTransform;

// The UI of one App: its canvases, the layout and transform pass, pointer
// hits and the pointer event state machine, the selected node and the font.
// Made on first use; it runs in the App's input phase, so pointer handlers
// run before the frame's updates. It works the same with or without a
// renderer.
class UiSystem {
 public:
  explicit UiSystem(App& app);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  static UiSystem& Of(App& app);
  // The current App's.
  static UiSystem& Current();

  App& GetApp() const { return app_; }

  // Pixels a pointer must move from its press before a drag begins.
  float dragThreshold = 10;

  FontProvider& Font() const { return *font_; }
  const std::shared_ptr<FontProvider>& FontPtr() const { return font_; }
  // None restores the fixed-advance measuring font.
  void SetFont(std::shared_ptr<FontProvider> font);

  // Root canvases in drawing order (the last one is on top).
  std::vector<Canvas*> RootCanvases() const;

  // Lays out every canvas and places every node now (also done each frame).
  void UpdateCanvases();

  // Nodes hit at a screen point, top first (every raycast-target graphic,
  // honouring canvas groups and masks).
  std::vector<RaycastResult> RaycastAll(glm::vec2 screen);
  RaycastResult Raycast(glm::vec2 screen);

  SceneObject* Selected() const { return selected_.Get(); }
  // Deselects the old node and selects the new one (handlers run).
  void SetSelected(SceneObject* object);

  // A pointer's state while it is down (touches) or known (the mouse).
  const PointerEventData* PointerData(int pointerId) const;
  bool IsPointerOverUi(int pointerId = -1) const;

  // Reads the App's input and sends pointer events; the App's input phase runs it.
  void ProcessInput();

  // The last pass, per root canvas, for drawing.
  struct Clip {
    glm::mat4 toLocal{1};  // canvas space to the mask's local space
    Rect rect;             // the mask's rectangle, local
    float radius = 0;
    float canvasRadius = 0;  // the radius in canvas units
    Rect bounds;             // canvas-space box, intersected with the enclosing clip
    int parent = -1;
  };
  struct Element {
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    glm::mat4 matrix{1};  // local to canvas space
    Rect local;           // the node's rectangle
    float alpha = 1;      // canvas groups' product
    bool blocksRaycasts = true;
    bool draw = true;
    int clip = -1;
  };
  struct CanvasPass {
    Canvas* canvas = nullptr;
    std::vector<Element> elements;  // drawing order
    std::vector<Clip> clips;
  };
  const std::vector<CanvasPass>& Passes() const { return passes_; }

  // Internal.
  void RegisterCanvas(Canvas* canvas);
  void UnregisterCanvas(Canvas* canvas);
  // Moves a child to the end of its parent's children without enable or disable hooks.
  void MoveToEnd(SceneObject& child);

 private:
  struct PointerState {
    PointerEventData data;
    bool down = false;
  };
  void UpdateCanvas(Canvas& canvas, CanvasPass& pass);
  void Walk(RectTransform& rt, const Rect* parentRect, const glm::mat4& parentMatrix, float alpha,
            bool blocks, int clip, CanvasPass& pass, bool isRoot);
  void HitCanvas(const CanvasPass& pass, glm::vec2 screen, std::vector<RaycastResult>& out);
  void ProcessPointer(int id, glm::vec2 position, glm::vec2 delta, bool pressed, bool released,
                      bool exitOnRelease);
  void Press(PointerEventData& e, SceneObject* hit);
  void Release(PointerEventData& e, SceneObject* hit, bool exitAll);
  void Drag(PointerEventData& e);
  void EnterExit(PointerEventData& e, SceneObject* newEnter);
  SceneObject& Shuttle(bool active);

  // A canvas's active nodes in preorder, and those with a layout part, as of a scene version.
  struct CanvasNodes {
    uint64_t version = 0;
    RectTransform* root = nullptr;
    std::vector<RectTransform*> nodes;
    std::vector<RectTransform*> layouts;
  };

  App& app_;
  std::shared_ptr<FontProvider> font_;
  std::vector<Canvas*> canvases_;
  std::map<Canvas*, CanvasNodes> nodes_;
  int nextCanvasOrder_ = 1;
  std::vector<CanvasPass> passes_;
  std::map<int, PointerState> pointers_;
  NodeRef selected_;
  glm::vec2 lastMouse_{0};
  bool mouseSeen_ = false;
  int systemId_ = 0;
  SceneObject* shuttles_[2] = {nullptr, nullptr};
  bool updating_ = false;
};

// Runs a handler on every enabled component of `object` that implements H;
// true when one did.
template <class H, class Fn>
bool ExecuteEvent(SceneObject* object, Fn&& fn);
// The first node from `object` upwards with an enabled H handler.
template <class H>
SceneObject* GetEventHandler(SceneObject* object);

}  // namespace engine::ui

#include "engine/ui/ui_system_inl.h"

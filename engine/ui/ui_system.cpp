/*
 * Flattens canvases into lists of elements and clips, and turns pointer input into UI events
 * against those lists. In the input phase ProcessInput first has UpdateCanvases rebuild passes_,
 * running layout where needed and walking the tree of each root canvas, and then feeds pointers to
 * ProcessPointer, which raycasts the passes and calls Press, Release, Drag and EnterExit. Passes
 * and elements are stored in drawing order, so hit tests read them backwards to meet the topmost
 * first. Per-pointer state stays in pointers_ between frames and refers to nodes through NodeRef,
 * which is resolved again before use because handlers may destroy nodes.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {

// Keeps one system per App in the app's own state; Of() fills it on first use.
struct Holder {
  std::unique_ptr<UiSystem> system;
};

int ModeRank(RenderMode m) {
  switch (m) {
    case RenderMode::WorldSpace:
      return 0;
    case RenderMode::ScreenSpaceCamera:
      return 1;
    case RenderMode::ScreenSpaceOverlay:
      return 2;
  }
  return 2;
}

// Sorts by render mode, then sortingOrder, then Order(), so canvases with equal settings still
// have a fixed order.
bool DrawsBefore(const Canvas* a, const Canvas* b) {
  if (ModeRank(a->renderMode) != ModeRank(b->renderMode))
    return ModeRank(a->renderMode) < ModeRank(b->renderMode);
  if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
  return a->Order() < b->Order();
}

// The active nodes under a canvas in preorder, and those among them with a layout part.
void CollectActive(RectTransform& rt, std::vector<RectTransform*>& out,
                   std::vector<RectTransform*>& layouts) {
  out.push_back(&rt);
  const auto& p = rt.GetParts();
  if (p.layoutGroup || p.fitter) layouts.push_back(&rt);
  for (auto& ch : rt.GetObject().Children()) {
    if (ch->IsDestroyed() || !ch->ActiveSelf()) continue;
    if (RectTransform* c = RectOf(*ch)) CollectActive(*c, out, layouts);
  }
}

// Axis-aligned box around all four transformed corners. Two would not do under rotation: a 100 x
// 100 rect turned by 45 degrees needs a box about 141 wide.
Rect CanvasBounds(const glm::mat4& m, const Rect& r) {
  glm::vec2 mn(1e30f), mx(-1e30f);
  for (glm::vec2 p : {r.Min(), r.Max(), glm::vec2(r.x, r.YMax()), glm::vec2(r.XMax(), r.y)}) {
    glm::vec2 q(m * glm::vec4(p, 0, 1));
    mn = glm::min(mn, q);
    mx = glm::max(mx, q);
  }
  return Rect::MinMax(mn, mx);
}

// Disjoint rects give an empty rect, not a negative size: for x ranges 0..10 and 20..30 the
// maximum is raised to 20, so the width is 0.
Rect Intersect(const Rect& a, const Rect& b) {
  glm::vec2 mn = glm::max(a.Min(), b.Min());
  glm::vec2 mx = glm::max(glm::min(a.Max(), b.Max()), mn);
  return Rect::MinMax(mn, mx);
}

// Follows the parent links outwards, and the point must lie inside every clip on the way. Each
// test is done in the clip's own space, so rotated masks work; index -1 means no clip and passes.
bool InClip(const std::vector<UiSystem::Clip>& clips, int index, glm::vec2 canvasPoint) {
  for (int i = index; i >= 0; i = clips[static_cast<size_t>(i)].parent) {
    const UiSystem::Clip& c = clips[static_cast<size_t>(i)];
    glm::vec2 local(c.toLocal * glm::vec4(canvasPoint, 0, 1));
    if (!c.rect.Contains(local)) return false;
    if (c.radius > 0 &&
        RoundedRectDistance(local, c.rect.Center(), c.rect.Size() * 0.5f, c.radius) > 0)
      return false;
  }
  return true;
}

}  // namespace

UiSystem::UiSystem(App& app) : app_(app), font_(std::make_shared<FixedAdvanceFont>()) {
  // The callback captures `this`, so the destructor has to remove it from the app.
  systemId_ = app_.AddSystem(FramePhase::Input, [this] { ProcessInput(); });
}

UiSystem::~UiSystem() {
  app_.RemoveSystem(systemId_);
}

UiSystem& UiSystem::Of(App& app) {
  Holder& h = app.State<Holder>();
  if (!h.system) h.system = std::make_unique<UiSystem>(app);
  return *h.system;
}

UiSystem& UiSystem::Current() {
  return Of(App::Current());
}

void UiSystem::SetFont(std::shared_ptr<FontProvider> font) {
  // Null brings back the measuring font, so font_ is never null.
  font_ = font ? std::move(font) : std::make_shared<FixedAdvanceFont>();
}

void UiSystem::RegisterCanvas(Canvas* canvas) {
  // A second registration is ignored and keeps the canvas's place; one that was unregistered and
  // returns gets a new, higher order.
  if (std::find(canvases_.begin(), canvases_.end(), canvas) != canvases_.end()) return;
  canvas->order_ = nextCanvasOrder_++;
  canvases_.push_back(canvas);
}

void UiSystem::UnregisterCanvas(Canvas* canvas) {
  std::erase(canvases_, canvas);
  nodes_.erase(canvas);
  // The pass is emptied but left in place, so the positions of the others do not shift; HitCanvas
  // skips a pass with a null canvas.
  for (CanvasPass& p : passes_)
    if (p.canvas == canvas) {
      p.canvas = nullptr;
      p.elements.clear();
      p.clips.clear();
    }
}

std::vector<Canvas*> UiSystem::RootCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (c->IsActiveAndEnabled() && c->IsRootCanvas() && RectOf(c->GetObject())) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), DrawsBefore);
  return out;
}

void UiSystem::UpdateCanvases() {
  // Stops a nested call made while the passes are being rebuilt, which would resize passes_ under
  // the running loop.
  if (updating_) return;
  updating_ = true;
  App::Scope scope(app_);
  std::vector<Canvas*> roots = RootCanvases();
  passes_.resize(roots.size());
  for (size_t i = 0; i < roots.size(); ++i) UpdateCanvas(*roots[i], passes_[i]);
  updating_ = false;
}

void UiSystem::UpdateCanvas(Canvas& canvas, CanvasPass& pass) {
  pass.canvas = &canvas;
  pass.elements.clear();
  pass.clips.clear();
  RectTransform* root = RectOf(canvas.GetObject());
  if (!root) return;
  // Kept while the scene stays as it is.
  CanvasNodes& cached = nodes_[&canvas];
  // The cached lists hold raw node pointers, so they are collected again whenever the scene
  // version or the root node changes.
  if (cached.version != app_.SceneVersion() || cached.root != root) {
    cached.nodes.clear();
    cached.layouts.clear();
    CollectActive(*root, cached.nodes, cached.layouts);
    cached.version = app_.SceneVersion();
    cached.root = root;
  }
  bool hasLayout = false;
  // Enabled flags are read on each update and not cached with the nodes, and a canvas with no
  // enabled layout part skips the layout run.
  for (RectTransform* rt : cached.layouts) {
    const auto& p = rt->GetParts();
    hasLayout = hasLayout || (p.layoutGroup && p.layoutGroup->IsEnabled()) ||
                (p.fitter && p.fitter->IsEnabled());
  }
  if (hasLayout) RunLayout(cached.nodes);
  // Comes after layout so that the matrices and rects recorded use the final sizes. It starts from
  // the identity, which keeps them in canvas space; HitCanvas applies the root matrix.
  Walk(*root, nullptr, glm::mat4(1), 1, true, -1, pass, true);
}

// Preorder walk: a node is recorded before its children, and later siblings after earlier ones,
// which makes the element list run back to front. Alpha, blocking and clip are passed by value, so
// a change made at one node reaches its subtree and not its siblings.
void UiSystem::Walk(RectTransform& rt, const Rect* parentRect, const glm::mat4& parentMatrix,
                    float alpha, bool blocks, int clip, CanvasPass& pass, bool isRoot) {
  glm::vec2 size = rt.SizeIn(parentRect);
  rt.PassSync(parentRect);
  glm::mat4 m(1);
  if (!isRoot) m = parentMatrix * rt.SyncedLocalMatrix();
  // The local origin is the pivot: size 100 x 40 with pivot 0.5, 0.5 gives a rect from -50, -20 to
  // 50, 20.
  Rect own =
      isRoot ? rt.GetRect() : Rect{-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
  const auto& parts = rt.GetParts();
  if (parts.group && parts.group->IsActiveAndEnabled()) {
    const CanvasGroup& g = *parts.group;
    // Nested groups multiply, so 0.5 inside 0.5 gives 0.25; ignoreParentGroups starts afresh from
    // the group's own values.
    alpha = g.ignoreParentGroups ? g.alpha : alpha * g.alpha;
    blocks = g.ignoreParentGroups ? g.blocksRaycasts : blocks && g.blocksRaycasts;
  }
  bool masked = parts.mask && parts.mask->IsActiveAndEnabled();
  if (parts.graphic && parts.graphic->IsActiveAndEnabled()) {
    Element e;
    e.rect = &rt;
    e.graphic = parts.graphic;
    e.matrix = m;
    e.local = own;
    e.alpha = alpha;
    e.blocksRaycasts = blocks;
    // A hidden mask graphic is still recorded, so it can take pointer hits without being drawn.
    e.draw = !masked || parts.mask->showMaskGraphic;
    e.clip = clip;
    pass.elements.push_back(e);
  }
  // The clip is added after the node's own graphic, so a mask cuts its descendants but not itself.
  if (masked) {
    Clip c;
    c.toLocal = glm::inverse(m);
    c.rect = own;
    float radius = parts.mask->cornerRadius;
    // A negative radius means the one of the Image on the same node, or 0 without an Image.
    if (radius < 0) {
      auto* img = dynamic_cast<Image*>(parts.graphic);
      radius = img ? img->cornerRadius : 0;
    }
    // At most half the shorter side: radius 50 on a 100 x 40 rect becomes 20.
    c.radius = std::clamp(radius, 0.0f, std::min(own.width, own.height) * 0.5f);
    c.canvasRadius = c.radius * glm::length(glm::vec3(m[0]));
    c.bounds = CanvasBounds(m, own);
    if (clip >= 0) c.bounds = Intersect(c.bounds, pass.clips[static_cast<size_t>(clip)].bounds);
    // Clips link by index, because pass.clips may reallocate as it grows.
    c.parent = clip;
    pass.clips.push_back(c);
    clip = static_cast<int>(pass.clips.size()) - 1;
  }
  const auto& children = rt.GetObject().Children();
  for (size_t i = 0; i < children.size(); ++i) {
    SceneObject* ch = children[i].get();
    // ActiveSelf is enough here, as the walk only descends through active nodes.
    if (ch->IsDestroyed() || !ch->ActiveSelf()) continue;
    if (RectTransform* c = RectOf(*ch)) Walk(*c, &own, m, alpha, blocks, clip, pass, false);
  }
}

void UiSystem::HitCanvas(const CanvasPass& pass, glm::vec2 screen,
                         std::vector<RaycastResult>& out) {
  Canvas* canvas = pass.canvas;
  if (!canvas || !canvas->IsActiveAndEnabled()) return;
  glm::mat4 root = canvas->RootMatrix();
  glm::mat4 inv = glm::inverse(root);
  glm::vec2 p;
  // A world-space canvas is hit where the camera ray, taken into canvas space, crosses the plane z
  // = 0. A ray parallel to the plane or meeting it behind its origin hits nothing. In the other
  // modes the root matrix maps canvas units to the screen, so its inverse suffices.
  if (canvas->renderMode == RenderMode::WorldSpace) {
    Camera* cam = canvas->EventCamera();
    if (!cam) return;
    Ray ray = cam->ScreenPointToRay(screen);
    glm::vec3 o(inv * glm::vec4(ray.origin, 1));
    glm::vec3 d(inv * glm::vec4(ray.direction, 0));
    if (std::abs(d.z) < 1e-8f) return;
    float t = -o.z / d.z;
    if (t < 0) return;
    p = glm::vec2(o + d * t);
  } else {
    p = glm::vec2(inv * glm::vec4(screen, 0, 1));
  }
  for (auto it = pass.elements.rbegin(); it != pass.elements.rend(); ++it) {
    const Element& e = *it;
    if (!e.blocksRaycasts || !e.graphic->raycastTarget) continue;
    // The element dates from the last UpdateCanvases, and the graphic may have been disabled or
    // destroyed since.
    if (e.graphic->IsDestroyed() || !e.graphic->IsActiveAndEnabled()) continue;
    if (e.clip >= 0 && !InClip(pass.clips, e.clip, p)) continue;
    glm::vec2 local(glm::inverse(e.matrix) * glm::vec4(p, 0, 1));
    if (!e.graphic->HitTest(local, e.rect->GetRect())) continue;
    RaycastResult r;
    r.gameObject = &e.rect->GetObject();
    r.graphic = e.graphic;
    r.canvas = canvas;
    r.screenPosition = screen;
    r.worldPosition = glm::vec3(root * glm::vec4(p, 0, 1));
    out.push_back(r);
  }
}

std::vector<RaycastResult> UiSystem::RaycastAll(glm::vec2 screen) {
  std::vector<RaycastResult> out;
  for (auto it = passes_.rbegin(); it != passes_.rend(); ++it) HitCanvas(*it, screen, out);
  return out;
}

RaycastResult UiSystem::Raycast(glm::vec2 screen) {
  std::vector<RaycastResult> hits;
  // Stops at the first canvas with a hit, so canvases beneath it are not tested.
  for (auto it = passes_.rbegin(); it != passes_.rend() && hits.empty(); ++it)
    HitCanvas(*it, screen, hits);
  return hits.empty() ? RaycastResult{} : hits.front();
}

void UiSystem::SetSelected(SceneObject* object) {
  NodeRef next(object);
  if (next == selected_) return;
  SceneObject* old = selected_.Get();
  // Changed before the handlers run, so a handler that asks sees the new selection.
  selected_ = next;
  if (old) ExecuteEvent<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  if (SceneObject* now = selected_.Get())
    ExecuteEvent<ISelectHandler>(now, [](ISelectHandler& h) { h.OnSelect(); });
}

const PointerEventData* UiSystem::PointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second.data;
}

bool UiSystem::IsPointerOverUi(int pointerId) const {
  const PointerEventData* d = PointerData(pointerId);
  return d && d->PointerEnter() != nullptr;
}

std::vector<SceneObject*> PointerEventData::Hovered() const {
  std::vector<SceneObject*> out;
  for (const NodeRef& r : hovered_)
    if (SceneObject* o = r.Get()) out.push_back(o);
  return out;
}

void UiSystem::ProcessInput() {
  UpdateCanvases();
  const Input& in = app_.GetInput();
  std::vector<Pointer> pointers = in.Pointers();
  for (const Pointer& p : pointers) {
    // Negative ids are the mouse's, which is handled further down.
    if (p.id < 0) continue;
    ProcessPointer(p.id, p.position, p.delta, p.phase == PointerPhase::Began,
                   p.phase == PointerPhase::Ended, true);
  }
  // Touches that vanished without an end.
  std::vector<int> gone;
  // Ids are gathered first because Release runs handlers and the entries are erased, neither of
  // which may happen while iterating the map.
  for (auto& [id, state] : pointers_)
    if (id >= 0 && !in.PointerById(id)) gone.push_back(id);
  for (int id : gone) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) continue;
    // With no node under the pointer, Release still sends pointer-up and end-drag but cannot
    // produce a click.
    if (it->second.down)
      Release(it->second.data, nullptr, true);
    else
      EnterExit(it->second.data, nullptr);
    pointers_.erase(id);
  }
  // The mouse: hover always, once it has been seen.
  glm::vec2 mouse = in.MousePosition();
  // Until the mouse moves or presses, its resting position causes no hover.
  if (in.PointerById(Input::kMouseLeft) || mouse != lastMouse_) mouseSeen_ = true;
  if (mouseSeen_) {
    ProcessPointer(Input::kMouseLeft, mouse, mouse - lastMouse_, in.GetMouseButtonDown(0),
                   in.GetMouseButtonUp(0), false);
  }
  lastMouse_ = mouse;
}

void UiSystem::ProcessPointer(int id, glm::vec2 position, glm::vec2 delta, bool pressed,
                              bool released, bool exitOnRelease) {
  PointerState& st = pointers_[id];
  PointerEventData& e = st.data;
  e.pointerId = id;
  e.position = position;
  e.delta = delta;
  e.used_ = false;
  RaycastResult hit = Raycast(position);
  e.pointerCurrentRaycast = hit;
  SceneObject* over = hit.gameObject;
  // Press and release are separate tests, so a button pressed and released within one frame gets
  // both.
  if (pressed) {
    st.down = true;
    Press(e, over);
  }
  if (released) {
    st.down = false;
    Release(e, over, exitOnRelease);
    // Erasing ends the life of `st` and `e`, so nothing may use them afterwards. The mouse keeps
    // its entry and goes on hovering.
    if (exitOnRelease) pointers_.erase(id);
    return;
  }
  EnterExit(e, over);
  if (st.down) Drag(e);
}

void UiSystem::Press(PointerEventData& e, SceneObject* hit) {
  e.eligibleForClick = true;
  e.delta = glm::vec2(0);
  e.dragging = false;
  e.useDragThreshold = true;
  e.pressPosition = e.position;
  e.pointerPressRaycast = e.pointerCurrentRaycast;
  e.pressEventCamera = hit && e.pointerCurrentRaycast.canvas
                           ? e.pointerCurrentRaycast.canvas->EventCamera()
                           : nullptr;
  // Pressing elsewhere than the selected node deselects it.
  if (GetEventHandler<ISelectHandler>(hit) != selected_.Get()) SetSelected(nullptr);
  EnterExit(e, hit);

  SceneObject* handler = GetEventHandler<IPointerDownHandler>(hit);
  if (handler) {
    ExecuteEvent<IPointerDownHandler>(handler, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  } else {
    // Without a pointer-down handler the click handler counts as the pressed node, so it still
    // receives pointer-up.
    handler = GetEventHandler<IPointerClickHandler>(hit);
  }
  e.press_ = NodeRef(handler);
  e.rawPress_ = NodeRef(hit);
  e.click_ = NodeRef(GetEventHandler<IPointerClickHandler>(hit));
  e.clickTime = static_cast<float>(app_.GetTime().unscaledTime);
  e.drag_ = NodeRef(GetEventHandler<IDragHandler>(hit));
  // Sent before any movement, so the handler can turn off useDragThreshold, which was reset above
  // and is read by Drag.
  if (SceneObject* d = e.drag_.Get())
    ExecuteEvent<IInitializePotentialDragHandler>(
        d, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void UiSystem::Release(PointerEventData& e, SceneObject* hit, bool exitAll) {
  if (SceneObject* p = e.press_.Get())
    ExecuteEvent<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  SceneObject* upClick = GetEventHandler<IPointerClickHandler>(hit);
  SceneObject* click = e.click_.Get();
  // A click needs the release to resolve to the same click handler as the press, with no drag
  // begun in between.
  if (click && click == upClick && e.eligibleForClick) {
    ++e.clickCount;
    ExecuteEvent<IPointerClickHandler>(click,
                                       [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  }
  if (SceneObject* d = e.drag_.Get(); d && e.dragging)
    ExecuteEvent<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  // Cleared only after the handlers above, which still see the press and drag state of the
  // gesture.
  e.eligibleForClick = false;
  e.press_ = {};
  e.rawPress_ = {};
  e.click_ = {};
  e.drag_ = {};
  e.dragging = false;
  EnterExit(e, exitAll ? nullptr : hit);
}

void UiSystem::Drag(PointerEventData& e) {
  SceneObject* d = e.drag_.Get();
  if (!d || !e.IsPointerMoving()) return;
  if (!e.dragging) {
    float dist = glm::length(e.position - e.pressPosition);
    // With a threshold of 10, a pointer 9 units from the press position does not drag yet and can
    // still click.
    if (!e.useDragThreshold || dist >= dragThreshold) {
      ExecuteEvent<IBeginDragHandler>(d, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
      e.dragging = true;
      e.eligibleForClick = false;
    }
  }
  if (!e.dragging) return;
  SceneObject* p = e.press_.Get();
  // When the dragged node is not the pressed one, the press ends now. Clearing press_ keeps
  // Release from sending a second pointer-up.
  if (p && p != e.drag_.Get()) {
    ExecuteEvent<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    e.press_ = {};
    e.rawPress_ = {};
  }
  if (SceneObject* dd = e.drag_.Get())
    ExecuteEvent<IDragHandler>(dd, [&](IDragHandler& h) { h.OnDrag(e); });
}

void UiSystem::EnterExit(PointerEventData& e, SceneObject* newEnter) {
  SceneObject* oldEnter = e.enter_.Get();
  if (!newEnter || !oldEnter) {
    // Iterates a copy, since an exit handler may lead to changes in hovered_. This also covers an
    // old node that is gone while ancestors of it are still listed as hovered.
    for (const NodeRef& r : std::vector<NodeRef>(e.hovered_))
      if (SceneObject* o = r.Get())
        ExecuteEvent<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    e.hovered_.clear();
    if (!newEnter) {
      e.enter_ = {};
      return;
    }
  }
  if (oldEnter == newEnter) return;
  // The deepest node both are under.
  SceneObject* common = nullptr;
  // Moving from A to B under the same parent P exits A and enters B, while P hears nothing.
  // Without a common ancestor both chains run up to their roots.
  for (SceneObject* a = oldEnter; a && !common; a = a->Parent())
    for (SceneObject* b = newEnter; b; b = b->Parent())
      if (a == b) {
        common = a;
        break;
      }
  for (SceneObject* t = oldEnter; t && t != common; t = t->Parent()) {
    ExecuteEvent<IPointerExitHandler>(t, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    // Drops references to destroyed nodes as well.
    std::erase_if(e.hovered_, [t](const NodeRef& r) { return r.Is(t) || !r; });
  }
  e.enter_ = NodeRef(newEnter);
  for (SceneObject* t = newEnter; t && t != common; t = t->Parent()) {
    ExecuteEvent<IPointerEnterHandler>(t, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    e.hovered_.push_back(NodeRef(t));
  }
}

SceneObject& UiSystem::Shuttle(bool active) {
  SceneObject*& s = shuttles_[active ? 1 : 0];
  bool alive = false;
  if (s)
    for (auto& r : app_.Roots()) alive = alive || r.get() == s;
  if (!alive || s->IsDestroyed()) {
    s = &app_.CreateObject(active ? "[ui] sibling order" : "[ui] sibling order (inactive)");
    s->SetKeepOnLoad(true);
    s->SetActive(active);
  }
  return *s;
}

void UiSystem::MoveToEnd(SceneObject& child) {
  SceneObject* parent = child.Parent();
  bool active = parent ? parent->ActiveInHierarchy() : true;
  // Through a holder in the same activity state, so no hooks run.
  child.SetParent(&Shuttle(active));
  // Coming back as a newly added child is what puts it behind its siblings, so this relies on
  // SetParent appending.
  child.SetParent(parent);
}

}  // namespace engine::ui

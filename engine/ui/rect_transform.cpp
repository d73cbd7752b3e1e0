/*
 * Computes UI rectangles from anchors, pivot and size delta, asking the parents upward, and keeps
 * each node's anchored position in step with its object's transform. Pull takes over a position
 * that other code wrote to the transform, Push writes the anchored position back, and `written_`
 * tells the two apart. Pull therefore has to run before anchors change. Root canvases in screen
 * space bypass this and take their size and placement from the canvas. Matrices, hit tests and
 * screen boxes build on the synced transforms, while sibling order goes through the UI system.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

// Searches again only when the object's components version differs from the cached one. The first
// component of each kind wins. The result refers to the cache itself, so a later refresh changes
// what a held reference shows.
const RectTransform::Parts& RectTransform::GetParts() const {
  const SceneObject& object = GetObject();
  if (partsVersion_ == object.ComponentsVersion()) return parts_;
  partsVersion_ = object.ComponentsVersion();
  parts_ = {};
  for (auto& c : object.Components()) {
    Component* p = c.get();
    if (p->IsDestroyed()) continue;
    if (!parts_.canvas) parts_.canvas = dynamic_cast<Canvas*>(p);
    if (!parts_.group) parts_.group = dynamic_cast<CanvasGroup*>(p);
    if (!parts_.mask) parts_.mask = dynamic_cast<Mask*>(p);
    if (!parts_.graphic) parts_.graphic = dynamic_cast<Graphic*>(p);
    if (!parts_.layoutGroup) parts_.layoutGroup = dynamic_cast<LayoutGroup*>(p);
    if (!parts_.layoutElement) parts_.layoutElement = dynamic_cast<LayoutElement*>(p);
    if (!parts_.fitter) parts_.fitter = dynamic_cast<ContentSizeFitter*>(p);
  }
  return parts_;
}

RectTransform* RectTransform::ParentRect() const {
  SceneObject* p = GetObject().Parent();
  return p ? RectOf(*p) : nullptr;
}

bool RectTransform::IsScreenRoot() const {
  Canvas* c = GetParts().canvas;
  return c && !c->IsDestroyed() && c->renderMode != RenderMode::WorldSpace && c->IsRootCanvas();
}

// Doesn't stop at the first canvas: each one higher up replaces it, so nested canvases resolve to
// the top-most. Ancestors without a RectTransform are stepped over.
Canvas* RectTransform::RootCanvas() const {
  Canvas* found = nullptr;
  for (const SceneObject* o = &GetObject(); o; o = o->Parent()) {
    const RectTransform* rt = RectOf(*o);
    if (!rt) continue;
    Canvas* c = rt->GetParts().canvas;
    if (c && !c->IsDestroyed()) found = c;
  }
  return found;
}

// False means there is no rectangle to anchor to, and callers then pass a null parent. GetRect on
// the parent climbs further up, so each call costs more the deeper the node lies.
bool RectTransform::ParentRectOf(Rect& out) const {
  RectTransform* p = ParentRect();
  if (!p || IsScreenRoot()) return false;
  out = p->GetRect();
  return true;
}

// The size is the anchors' span plus `sizeDelta`: anchors 0 to 1 in a parent 400 wide with a delta
// of -20 give 380. Without a parent the delta alone is the size.
glm::vec2 RectTransform::SizeIn(const Rect* parentRect) const {
  if (IsScreenRoot()) return GetParts().canvas->CanvasSize();
  glm::vec2 ps = parentRect ? parentRect->Size() : glm::vec2(0);
  return (anchorMax - anchorMin) * ps + sizeDelta;
}

glm::vec2 RectTransform::Size() const {
  Rect pr;
  bool has = ParentRectOf(pr);
  return SizeIn(has ? &pr : nullptr);
}

// The pivot is the origin, so width 100 with pivot 0.5 starts at x = -50. A screen root uses its
// centre whatever `pivot` says, matching Push, which puts it at the middle of the screen.
Rect RectTransform::GetRect() const {
  glm::vec2 size = Size();
  glm::vec2 pv = IsScreenRoot() ? glm::vec2(0.5f) : pivot;
  return {-pv.x * size.x, -pv.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::AnchorReference(const Rect* pr) const {
  if (!pr) return glm::vec2(0);
  glm::vec2 aMin = pr->Min() + anchorMin * pr->Size();
  glm::vec2 aMax = pr->Min() + anchorMax * pr->Size();
  return aMin + (aMax - aMin) * pivot;
}

void RectTransform::Pull(const Rect* pr) const {
  if (IsScreenRoot()) return;
  const glm::vec3& lp = GetObject().GetTransform().localPosition;
  // Until the first write a new node sits at anchored (0, 0), unless its
  // transform was placed first.
  glm::vec2 last = wrote_ ? written_ : glm::vec2(0);
  // Exact comparison works because Push stores the very value it wrote. A difference means other
  // code moved the node, so the anchored position is derived again. A match leaves it alone, which
  // lets the node follow its anchors when the parent is resized.
  if (lp.x != last.x || lp.y != last.y) anchored_ = glm::vec2(lp) - AnchorReference(pr);
}

// Const because getters sync too, hence the const_cast. For a screen root it overwrites x, y,
// scale and rotation, keeping only z.
void RectTransform::Push(const Rect* pr) const {
  Transform& t = const_cast<SceneObject&>(GetObject()).GetTransform();
  if (IsScreenRoot()) {
    Canvas* c = GetParts().canvas;
    glm::vec2 screen = c->ScreenSize();
    float s = c->ScaleFactor();
    t.localPosition = glm::vec3(screen * 0.5f, t.localPosition.z);
    t.localScale = glm::vec3(s, s, 1);
    t.localRotation = glm::quat(1, 0, 0, 0);
    return;
  }
  glm::vec2 p = AnchorReference(pr) + anchored_;
  t.localPosition.x = p.x;
  t.localPosition.y = p.y;
  // Remembered so that the next Pull doesn't take this write for an outside move.
  written_ = p;
  wrote_ = true;
}

glm::vec2 RectTransform::AnchoredPosition() const {
  Rect pr;
  bool has = ParentRectOf(pr);
  Pull(has ? &pr : nullptr);
  return anchored_;
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
  Rect pr;
  bool has = ParentRectOf(pr);
  Pull(has ? &pr : nullptr);
  anchored_ = position;
  Push(has ? &pr : nullptr);
}

void RectTransform::SetAnchoredPositionX(float x) {
  glm::vec2 p = AnchoredPosition();
  p.x = x;
  SetAnchoredPosition(p);
}

void RectTransform::SetAnchoredPositionY(float y) {
  glm::vec2 p = AnchoredPosition();
  p.y = y;
  SetAnchoredPosition(p);
}

// The Push matters even in a getter: anchors, pivot or the parent's size may have changed since
// the last sync, leaving the transform behind.
glm::vec3 RectTransform::LocalPosition() const {
  Rect pr;
  bool has = ParentRectOf(pr);
  Pull(has ? &pr : nullptr);
  Push(has ? &pr : nullptr);
  return GetObject().GetTransform().localPosition;
}

// Needs no Pull, since the given position replaces whatever the transform held. On a screen root
// only z lasts, as Push sets x and y again.
void RectTransform::SetLocalPosition(const glm::vec3& position) {
  Rect pr;
  bool has = ParentRectOf(pr);
  anchored_ = glm::vec2(position) - AnchorReference(has ? &pr : nullptr);
  GetObject().GetTransform().localPosition.z = position.z;
  Push(has ? &pr : nullptr);
}

// The caller supplies the parent's rectangle, which spares the climb through the ancestors. Null
// stands for no parent rectangle.
void RectTransform::PassSync(const Rect* parentRect) {
  Pull(parentRect);
  Push(parentRect);
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
  // Read before the anchors move, or a pending outside move would be measured from the new
  // reference point. The node keeps its anchored position, so it shifts along with that point.
  glm::vec2 p = AnchoredPosition();
  anchorMin = min;
  anchorMax = max;
  SetAnchoredPosition(p);
}

// Right and top are negated because offsets count from the anchor corners with y up. Insets of 10
// give a size delta of -20 on both axes, whatever the size was before.
void RectTransform::FillParent(const RectOffset& insets) {
  anchorMin = glm::vec2(0);
  anchorMax = glm::vec2(1);
  SetOffsetMin({insets.left, insets.bottom});
  SetOffsetMax({-insets.right, -insets.top});
}

glm::vec2 RectTransform::OffsetMin() const {
  return AnchoredPosition() - sizeDelta * pivot;
}

glm::vec2 RectTransform::OffsetMax() const {
  return AnchoredPosition() + sizeDelta * (glm::vec2(1) - pivot);
}

void RectTransform::SetOffsetMin(glm::vec2 value) {
  glm::vec2 offset = value - OffsetMin();
  glm::vec2 pos = AnchoredPosition();
  sizeDelta -= offset;
  SetAnchoredPosition(pos + offset * (glm::vec2(1) - pivot));
}

// The mirror case: the lower-left corner stays, so the position moves by the pivot's share of the
// change.
void RectTransform::SetOffsetMax(glm::vec2 value) {
  glm::vec2 offset = value - OffsetMax();
  glm::vec2 pos = AnchoredPosition();
  sizeDelta += offset;
  SetAnchoredPosition(pos + offset * pivot);
}

// Solves SizeIn for `sizeDelta`: a size of 300 in a parent of 400 with anchors 0 to 1 stores -100.
// A later resize of the parent changes the size again.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int a = static_cast<int>(axis);
  Rect pr;
  glm::vec2 parentSize = ParentRectOf(pr) ? pr.Size() : glm::vec2(0);
  sizeDelta[a] = size - parentSize[a] * (anchorMax[a] - anchorMin[a]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  Rect pr;
  bool has = ParentRectOf(pr);
  SetInsetAndSize(edge, inset, size, has ? &pr : nullptr);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size,
                                                  const Rect& parentRect) {
  // Nodes without a parent rectangle take the lookup path, which passes null, so the given
  // rectangle is ignored for them.
  if (IsScreenRoot() || !ParentRect()) return SetInsetAndSizeFromParentEdge(edge, inset, size);
  SetInsetAndSize(edge, inset, size, &parentRect);
}

void RectTransform::SetInsetAndSize(Edge edge, float inset, float size, const Rect* pr) {
  int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchor = end ? 1.0f : 0.0f;
  // Takes in an outside move while the old anchors still hold, which keeps the position on the
  // other axis.
  Pull(pr);
  glm::vec2 pos = anchored_;
  anchorMin[axis] = anchor;
  anchorMax[axis] = anchor;
  sizeDelta[axis] = size;
  // Gives the pivot's distance from the chosen edge, negative from the top or right. Inset 10,
  // size 40 and pivot 0.5 give 30 from the left and -30 from the top. With both anchors on one
  // edge, `sizeDelta` is the size itself.
  pos[axis] = end ? -inset - size * (1 - pivot[axis]) : inset + size * pivot[axis];
  // The anchors moved: the stored anchored position is what counts now.
  anchored_ = pos;
  Push(pr);
}

glm::mat4 RectTransform::LocalMatrix() const {
  // Called for its side effect of bringing the transform up to date.
  LocalPosition();
  return SyncedLocalMatrix();
}

glm::mat4 RectTransform::SyncedLocalMatrix() const {
  return GetObject().GetTransform().LocalMatrix();
}

glm::mat4 RectTransform::CanvasMatrix() const {
  glm::mat4 m(1);
  Canvas* root = RootCanvas();
  for (const RectTransform* rt = this; rt; rt = rt->ParentRect()) {
    // Stops before the root canvas's own matrix is applied; WorldMatrix supplies that part through
    // RootMatrix.
    if (root && &rt->GetObject() == &root->GetObject()) return m;
    m = rt->LocalMatrix() * m;
  }
  return m;
}

glm::mat4 RectTransform::WorldMatrix() const {
  Canvas* root = RootCanvas();
  if (!root) return GetObject().GetTransform().WorldMatrix();
  return root->RootMatrix() * CanvasMatrix();
}

glm::vec3 RectTransform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(WorldMatrix() * glm::vec4(local, 1));
}

glm::vec3 RectTransform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(world, 1));
}

glm::vec3 RectTransform::WorldPosition() const {
  return TransformPoint(glm::vec3(0));
}

// A local position is measured in the parent's space, so the point goes through the parent's
// inverse matrix, not the node's own.
void RectTransform::SetWorldPosition(const glm::vec3& world) {
  RectTransform* parent = ParentRect();
  if (!parent) {
    SetLocalPosition(world);
    return;
  }
  SetLocalPosition(parent->InverseTransformPoint(world));
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
  Rect r = GetRect();
  glm::mat4 m = WorldMatrix();
  auto at = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0, 1)); };
  return {at(r.x, r.y), at(r.x, r.YMax()), at(r.XMax(), r.YMax()), at(r.XMax(), r.y)};
}

// Counts every entry in the parent's list, or in the app's roots for a top node, including objects
// that are not UI nodes.
int RectTransform::GetSiblingIndex() const {
  const SceneObject* p = GetObject().Parent();
  if (!p) {
    const auto& roots = GetApp().Roots();
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == &GetObject()) return static_cast<int>(i);
    return 0;
  }
  const auto& ch = p->Children();
  for (size_t i = 0; i < ch.size(); ++i)
    if (ch[i].get() == &GetObject()) return static_cast<int>(i);
  return 0;
}

void RectTransform::SetAsLastSibling() {
  UiSystem::Of(GetApp()).MoveToEnd(GetObject());
}

void RectTransform::SetSiblingIndex(int index) {
  SceneObject* p = GetObject().Parent();
  std::vector<SceneObject*> order;
  if (p) {
    for (auto& c : p->Children()) order.push_back(c.get());
  } else {
    for (auto& c : GetApp().Roots()) order.push_back(c.get());
  }
  int n = static_cast<int>(order.size());
  int current = GetSiblingIndex();
  index = std::clamp(index, 0, n - 1);
  if (index == current) return;
  // Once the node is erased, inserting at `index` makes that its final place in either direction.
  order.erase(order.begin() + current);
  order.insert(order.begin() + index, &GetObject());
  UiSystem& ui = UiSystem::Of(GetApp());
  // Sending the tail to the end one by one rebuilds the order. To move D to 1 in A B C D, the
  // wanted order is A D B C; moving D, B and C in turn leaves exactly that.
  for (int i = index; i < n; ++i) ui.MoveToEnd(*order[i]);
}

// The token belongs to the RectTransform, so an object without one leaves the reference empty.
NodeRef::NodeRef(SceneObject* object) {
  if (!object) return;
  RectTransform* rt = RectOf(*object);
  if (!rt) return;
  object_ = object;
  token_ = rt->Token();
}

SceneObject* NodeRef::Get() const {
  // The token is tested before `object_` is touched, because the raw pointer may outlive its
  // object.
  if (!object_ || token_.expired()) return nullptr;
  return object_->IsDestroyed() ? nullptr : object_;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screen,
                                        const Camera* camera, glm::vec2& local) {
  glm::mat4 inv = glm::inverse(rect.WorldMatrix());
  Canvas* canvas = rect.RootCanvas();
  if (canvas && canvas->renderMode == RenderMode::WorldSpace) {
    // A missing camera, or one no longer live, is replaced by the canvas's event camera.
    if (!camera || !Camera::IsLive(rect.GetApp(), camera)) camera = canvas->EventCamera();
    if (!camera) return false;
    Ray ray = camera->ScreenPointToRay(screen);
    glm::vec3 o(inv * glm::vec4(ray.origin, 1));
    // The zero w keeps translation out of the direction. The node lies in its local plane z = 0,
    // so an origin at z = 10 with direction z = -2 meets it at t = 5. A ray nearly parallel to the
    // plane returns false and leaves `local` unset.
    glm::vec3 d(inv * glm::vec4(ray.direction, 0));
    if (std::abs(d.z) < 1e-8f) return false;
    float t = -o.z / d.z;
    local = glm::vec2(o + d * t);
    return true;
  }
  // World units of a screen-space canvas are pixels, so the inverse matrix alone is enough.
  local = glm::vec2(inv * glm::vec4(screen, 0, 1));
  return true;
}

// Testing in local space makes this work for rotated and scaled nodes; points on the edge count as
// inside.
bool RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screen,
                                  const Camera* camera) {
  glm::vec2 local;
  return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) &&
         rect.GetRect().Contains(local);
}

Rect ScreenRect(const RectTransform& rect) {
  auto corners = rect.WorldCorners();
  Canvas* canvas = rect.RootCanvas();
  Camera* cam =
      canvas && canvas->renderMode == RenderMode::WorldSpace ? canvas->EventCamera() : nullptr;
  // Starts inside out, so the first corner replaces both bounds.
  glm::vec2 mn(1e30f), mx(-1e30f);
  for (const glm::vec3& c : corners) {
    glm::vec2 p = cam ? glm::vec2(cam->WorldToScreenPoint(c)) : glm::vec2(c);
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  return Rect::MinMax(mn, mx);
}

RectTransform& AddNode(SceneObject& parent, std::string name) {
  SceneObject& o = parent.CreateChild(std::move(name));
  return o.AddComponent<RectTransform>();
}

RectTransform* RectOf(SceneObject& object) {
  return object.GetComponent<RectTransform>();
}

const RectTransform* RectOf(const SceneObject& object) {
  // The cast lets both overloads share one lookup, and the return type makes the result const
  // again.
  return RectOf(const_cast<SceneObject&>(object));
}

}  // namespace engine::ui

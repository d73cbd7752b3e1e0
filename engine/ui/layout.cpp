/*
 * Lays out UI nodes one axis at a time, first horizontal and then vertical. For each axis,
 * RunLayout lets every active group add up the sizes its children ask for, deepest nodes first,
 * and keep the totals in its fields. It then goes from the parents down, resizing fitted nodes and
 * placing each group's children by those totals. The placement step trusts the stored totals, so
 * the calculation for the same axis has to come before it. The GetMinSize family links the levels,
 * since a nested group answers with its own totals.
 */
#include "engine/ui/layout.h"

#include <algorithm>

#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {

bool Active(const Component* c) {
  return c && c->IsActiveAndEnabled();
}

// `which` picks minimum (0), preferred (1) or flexible (anything else). A null or inactive element
// answers -1, the same as a field left unset, so callers fall through to the next source.
float ElementValue(const LayoutElement* e, int axis, int which) {
  if (!Active(e)) return -1;
  switch (which) {
    case 0:
      return axis == 0 ? e->minWidth : e->minHeight;
    case 1:
      return axis == 0 ? e->preferredWidth : e->preferredHeight;
    default:
      return axis == 0 ? e->flexibleWidth : e->flexibleHeight;
  }
}

}  // namespace

float GetMinSize(const RectTransform& rt, int axis) {
  const auto& p = rt.GetParts();
  float v = ElementValue(p.layoutElement, axis, 0);
  if (v >= 0) return v;
  if (Active(p.layoutGroup)) return p.layoutGroup->TotalMin(axis);
  return 0;
}

// An override wins outright, even below the minimum: preferred 50 with minimum 80 returns 50.
// Without one, the largest of group, graphic and minimum counts.
float GetPreferredSize(const RectTransform& rt, int axis) {
  const auto& p = rt.GetParts();
  float v = ElementValue(p.layoutElement, axis, 1);
  if (v >= 0) return v;
  float best = 0;
  if (Active(p.layoutGroup)) best = std::max(best, p.layoutGroup->TotalPreferred(axis));
  if (Active(p.graphic)) best = std::max(best, p.graphic->PreferredSize(axis));
  return std::max(best, GetMinSize(rt, axis));
}

float GetFlexibleSize(const RectTransform& rt, int axis) {
  const auto& p = rt.GetParts();
  float v = ElementValue(p.layoutElement, axis, 2);
  if (v >= 0) return v;
  if (Active(p.layoutGroup)) return p.layoutGroup->TotalFlexible(axis);
  return 0;
}

// An inactive LayoutElement can't exclude its node, because `ignoreLayout` counts only while the
// element is active. Both layout steps call this, so they see the children in the same order.
std::vector<RectTransform*> LayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (auto& ch : GetObject().Children()) {
    if (ch->IsDestroyed() || !ch->ActiveSelf()) continue;
    RectTransform* rt = RectOf(*ch);
    if (!rt) continue;
    const LayoutElement* le = rt->GetParts().layoutElement;
    if (Active(le) && le->ignoreLayout) continue;
    out.push_back(rt);
  }
  if (reverseArrangement) std::reverse(out.begin(), out.end());
  return out;
}

// Without control the child's `sizeDelta` stands for its size, which holds when its two anchors
// coincide on the axis, as they do after a group has placed it. Expanding raises the flexible
// share to at least 1, with or without control.
void LayoutGroup::ChildSizes(RectTransform& child, int axis, bool control, bool expand, float& min,
                             float& preferred, float& flexible) const {
  if (!control) {
    min = child.sizeDelta[axis];
    preferred = min;
    flexible = 0;
  } else {
    min = GetMinSize(child, axis);
    preferred = GetPreferredSize(child, axis);
    flexible = GetFlexibleSize(child, axis);
  }
  if (expand) flexible = std::max(flexible, 1.0f);
}

void LayoutGroup::CalculateAlongAxis(int axis) {
  float pad = axis == 0 ? padding.Horizontal() : padding.Vertical();
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
  // True on the cross axis: x for a column, y for a row. There the children lie side by side, so
  // the largest one sets the total instead of the sum.
  bool alongOther = IsVertical() ^ (axis == 1);
  auto children = Children();
  for (RectTransform* c : children) {
    float mn, pr, fl;
    ChildSizes(*c, axis, control, expand, mn, pr, fl);
    if (alongOther) {
      totalMin = std::max(mn + pad, totalMin);
      totalPreferred = std::max(pr + pad, totalPreferred);
      totalFlexible = std::max(fl, totalFlexible);
    } else {
      totalMin += mn + spacing;
      totalPreferred += pr + spacing;
      totalFlexible += fl;
    }
  }
  // The loop adds a gap after every child, one more than there are between them. Three children of
  // 20 with spacing 5 and padding 10 give 10 + 75 - 5 = 80.
  if (!alongOther && !children.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  totalMin_[axis] = totalMin;
  // Keeps preferred at or above minimum, so the interpolation range in SetChildrenAlongAxis can't
  // be negative.
  totalPreferred_[axis] = std::max(totalMin, totalPreferred);
  totalFlexible_[axis] = totalFlexible;
}

// Shifts the content by 0, half or all of the surplus. With 100 available, content 60, padding 10
// on both sides and centre alignment, the surplus is 20 and the start is 10 + 10 = 20. A negative
// surplus shifts it the other way.
float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding, float available) const {
  float required = requiredWithoutPadding + (axis == 0 ? padding.Horizontal() : padding.Vertical());
  float surplus = available - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(childAlignment, axis);
}

namespace {
// Places a child along an axis from the parent's left or top edge; `parent` is the group's rect.
void SetChildAlongAxis(RectTransform& child, const Rect& parent, int axis, float pos, float size) {
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? Edge::Left : Edge::Top, pos, size, parent);
}
// Keeps the child's current size, yet still pins its anchors to the edge.
void SetChildAlongAxis(RectTransform& child, const Rect& parent, int axis, float pos) {
  SetChildAlongAxis(child, parent, axis, pos, child.sizeDelta[axis]);
}
}  // namespace

void LayoutGroup::SetChildrenAlongAxis(int axis) {
  const RectTransform* rt = RectOf(GetObject());
  if (!rt) return;
  // Placing the children leaves the group's own rect as it is.
  const Rect own = rt->GetRect();
  float size = own.Size()[axis];
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float align = AlignmentOnAxis(childAlignment, axis);
  bool alongOther = IsVertical() ^ (axis == 1);
  float pad = axis == 0 ? padding.Horizontal() : padding.Vertical();
  auto children = Children();
  if (alongOther) {
    float inner = size - pad;
    for (RectTransform* c : children) {
      float mn, pr, fl;
      ChildSizes(*c, axis, control, expand, mn, pr, fl);
      // A flexible child fills the inner size, others stop at their preferred size. In a group of
      // 200 with padding 20, a child preferring 50 gets 50, or 180 if flexible. Both upper bounds
      // include `mn` because std::clamp needs low <= high.
      float required = std::clamp(inner, mn, fl > 0 ? std::max(mn, size) : std::max(mn, pr));
      float start = StartOffset(axis, required, size);
      if (control) {
        SetChildAlongAxis(*c, own, axis, start, required);
      } else {
        float offsetInCell = (required - c->sizeDelta[axis]) * align;
        SetChildAlongAxis(*c, own, axis, start + offsetInCell);
      }
    }
    return;
  }
  float pos = axis == 0 ? padding.left : padding.top;
  float flexMultiplier = 0;
  float surplus = size - totalPreferred_[axis];
  if (surplus > 0) {
    // With no flexible child the whole run is aligned as a block; otherwise the children absorb
    // the surplus and start at the padding. `pad` is taken off because the total includes it and
    // StartOffset adds it again.
    if (totalFlexible_[axis] == 0)
      pos = StartOffset(axis, totalPreferred_[axis] - pad, size);
    else if (totalFlexible_[axis] > 0)
      flexMultiplier = surplus / totalFlexible_[axis];
  }
  // Places the group between its minimum (0) and preferred (1) totals. With totals 100 and 200 and
  // a size of 150 it is 0.5, so a child of 20 to 60 gets 40. Equal totals skip the division by
  // zero.
  float lerp = 0;
  if (totalMin_[axis] != totalPreferred_[axis])
    lerp = std::clamp((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]), 0.0f,
                      1.0f);
  for (RectTransform* c : children) {
    float mn, pr, fl;
    ChildSizes(*c, axis, control, expand, mn, pr, fl);
    float childSize = mn + (pr - mn) * lerp + fl * flexMultiplier;
    if (control) {
      SetChildAlongAxis(*c, own, axis, pos, childSize);
    } else {
      float offsetInCell = (childSize - c->sizeDelta[axis]) * align;
      SetChildAlongAxis(*c, own, axis, pos + offsetInCell);
    }
    // Advances by the cell, not by the child's own size, so an uncontrolled child of another size
    // doesn't shift its followers.
    pos += childSize + spacing;
  }
}

// Changes only `sizeDelta` on this axis, so the node grows around its pivot while its anchored
// position stays.
void ContentSizeFitter::SetLayout(int axis) {
  RectTransform* rt = RectOf(GetObject());
  if (!rt) return;
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (mode == FitMode::Unconstrained) return;
  float size = mode == FitMode::MinSize ? GetMinSize(*rt, axis) : GetPreferredSize(*rt, axis);
  rt->SetSizeWithCurrentAnchors(static_cast<Axis>(axis), size);
}

// The x axis is finished before y starts, so a height that depends on a width reads the new width.
void RunLayout(const std::vector<RectTransform*>& preorder) {
  for (int axis = 0; axis < 2; ++axis) {
    // Reversed preorder reaches children before their parents, so nested groups have fresh totals
    // when the outer group asks.
    for (auto it = preorder.rbegin(); it != preorder.rend(); ++it) {
      LayoutGroup* g = (*it)->GetParts().layoutGroup;
      if (Active(g)) g->CalculateAlongAxis(axis);
    }
    // Parents come first, so a group has its final size before it divides it. On one node the
    // fitter precedes the group for the same reason.
    for (RectTransform* rt : preorder) {
      const auto& p = rt->GetParts();
      if (Active(p.fitter)) p.fitter->SetLayout(axis);
      if (Active(p.layoutGroup)) p.layoutGroup->SetChildrenAlongAxis(axis);
    }
  }
}

namespace {
// Skipping a child skips its whole subtree, and so does a child without a RectTransform.
void Collect(RectTransform& rt, std::vector<RectTransform*>& out) {
  out.push_back(&rt);
  for (auto& ch : rt.GetObject().Children()) {
    if (ch->IsDestroyed() || !ch->ActiveSelf()) continue;
    if (RectTransform* c = RectOf(*ch)) Collect(*c, out);
  }
}
}  // namespace

// Groups above `root` are not rerun, so a new size of `root` doesn't reach its siblings here.
void ForceRebuildLayout(RectTransform& root) {
  std::vector<RectTransform*> nodes;
  Collect(root, nodes);
  RunLayout(nodes);
}

}  // namespace engine::ui

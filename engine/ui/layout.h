#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class RectTransform;

// Overrides the sizes a layout group reads from a child (negative: not set).
class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1;
  float minHeight = -1;
  float preferredWidth = -1;
  float preferredHeight = -1;
  float flexibleWidth = -1;
  float flexibleHeight = -1;
};

// Places the active children of its node in a row or a column.
class LayoutGroup : public Component {
 public:
  RectOffset padding;
  float spacing = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool reverseArrangement = false;
  // Sizes children along the axis from their preferred sizes; off keeps their sizes.
  bool childControlWidth = true;
  bool childControlHeight = true;
  // Hands spare room to the children.
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  // Totals computed by the last calculation: min, preferred and flexible size per axis.
  float TotalMin(int axis) const { return totalMin_[axis]; }
  float TotalPreferred(int axis) const { return totalPreferred_[axis]; }
  float TotalFlexible(int axis) const { return totalFlexible_[axis]; }

  // The layout pass: sizes bottom-up, then placement top-down, per axis.
  void CalculateAlongAxis(int axis);
  void SetChildrenAlongAxis(int axis);

  virtual bool IsVertical() const = 0;

 protected:
  std::vector<RectTransform*> Children() const;
  void ChildSizes(RectTransform& child, int axis, bool control, bool expand, float& min,
                  float& preferred, float& flexible) const;
  // `available`: the group's own size along the axis.
  float StartOffset(int axis, float requiredWithoutPadding, float available) const;

  float totalMin_[2] = {0, 0};
  float totalPreferred_[2] = {0, 0};
  float totalFlexible_[2] = {0, 0};
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  bool IsVertical() const override { return true; }
};

// Sizes its own node to its content's preferred (or minimum) size.
class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayout(int axis);
};

// Sizes a layout reads from a node: its layout element's override, else its
// layout group's totals, else its graphic's (text or sprite) size.
float GetMinSize(const RectTransform& rt, int axis);
float GetPreferredSize(const RectTransform& rt, int axis);
float GetFlexibleSize(const RectTransform& rt, int axis);

// Runs the layout of every group and fitter under `root` now.
void ForceRebuildLayout(RectTransform& root);
// The layout pass over nodes listed parents first; the UI system runs it each frame.
void RunLayout(const std::vector<RectTransform*>& preorder);

}  // namespace engine::ui

// Rectangles of nodes from anchors, pivot, size and the canvas scaler, the
// transform sync, sibling order and the row and column layouts.

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Checks where nodes end up on the screen by setting anchors, pivot, size and scale and comparing
// the resulting rectangles with numbers worked out by hand. Plain rectangles are read straight
// after a change, with no frame in between, while row and column layouts have to be run first
// through UpdateCanvases or ForceRebuildLayout. The fixtures share one canvas whose scale is 1 at
// the starting screen size, so canvas units equal pixels until a test changes the screen. The
// counting component here shows whether reordering siblings wrongly fires enable or disable hooks.
struct HookProbe : Component {
  int enables = 0;
  int disables = 0;
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

// Expects the bottom-left corner and the size, with a small tolerance because the values come from
// float arithmetic.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

class UiLayoutTest : public ::testing::Test {
 protected:
  UiLayoutTest() {
    app.GetScreen().width = 1080;
    app.GetScreen().height = 1920;
    canvas = &CreateCanvas(app, "Canvas");
    // CreateCanvas has already added the scaler; it is used here without a null check.
    auto* scaler = canvas->GetObject().GetComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    // 1 follows the height alone, 0 the width alone. A screen of 1920 over a reference of 1920
    // gives scale 1.
    scaler->matchWidthOrHeight = 1;
  }
  RectTransform& Node(const char* name, SceneObject* parent = nullptr) {
    return AddNode(parent ? *parent : canvas->GetObject(), name);
  }
  App app;
  Canvas* canvas;
};

TEST_F(UiLayoutTest, AnchorsPivotAndSizePlaceNodesOnTheScreen) {
  // The expected rectangle follows from the other fields. Stretched: the anchors span 1080 and
  // sizeDelta adds -40, which leaves 1040, centred at x = 20. Top left: the top edge is at 1920 -
  // 20 = 1900, so a height of 100 puts the bottom at 1800. Scaled about the pivot: 200 px around
  // the centre (540, 960) start at (440, 860).
  struct Case {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, pos, size;
    float scale;
    Rect expected;
  };
  const Case cases[] = {
      {"centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 50},
       1,
       {490, 935, 100, 50}},
      {"top left", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 100}, 1, {10, 1800, 200, 100}},
      {"stretched with insets",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-40, -40},
       1,
       {20, 20, 1040, 1880}},
      {"bottom right", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {50, 50}, 1, {1025, 5, 50, 50}},
      {"row across", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 100}, 1, {0, 910, 1080, 100}},
      {"scaled about the pivot",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 100},
       2,
       {440, 860, 200, 200}},
      {"scaled about a corner pivot",
       {0, 0},
       {0, 0},
       {0, 0},
       {100, 100},
       {100, 100},
       2,
       {100, 100, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The nodes of earlier cases stay on the canvas. They don't matter, because a node's rectangle
    // depends on its parent and not on its siblings.
    RectTransform& n = Node(c.name);
    n.anchorMin = c.anchorMin;
    n.anchorMax = c.anchorMax;
    n.pivot = c.pivot;
    n.sizeDelta = c.size;
    n.SetAnchoredPosition(c.pos);
    n.GetObject().GetTransform().localScale = glm::vec3(c.scale, c.scale, 1);
    ExpectRect(ScreenRect(n), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
  }
}

TEST_F(UiLayoutTest, ScalerMatchesWidthOrHeight) {
  auto* scaler = canvas->GetObject().GetComponent<CanvasScaler>();
  struct Case {
    int w, h;
    CanvasScaler::ScaleMode mode;
    float match;
    float expected;
  };
  // Between 0 and 1 the two ratios are blended as powers, not linearly. For 1080x1080 the ratios
  // are 1 and 0.5625; a match of 0.5 gives their geometric mean 0.75, where a linear blend would
  // give 0.78. For 1920x1080 at 0.65 it is 1.7778^0.35 * 0.5625^0.65 = 0.8415.
  const Case cases[] = {
      {540, 960, CanvasScaler::ScaleMode::ScaleWithScreenSize, 0, 0.5f},
      {540, 960, CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, 0.5f},
      {1080, 1080, CanvasScaler::ScaleMode::ScaleWithScreenSize, 0, 1},
      {1080, 1080, CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, 0.5625f},
      {1080, 1080, CanvasScaler::ScaleMode::ScaleWithScreenSize, 0.5f, 0.75f},
      {1920, 1080, CanvasScaler::ScaleMode::ScaleWithScreenSize, 0.65f, 0.8415f},
      {800, 600, CanvasScaler::ScaleMode::ConstantPixelSize, 0, 2},
  };
  for (const Case& c : cases) {
    app.GetScreen().width = c.w;
    app.GetScreen().height = c.h;
    scaler->uiScaleMode = c.mode;
    scaler->matchWidthOrHeight = c.match;
    // Set for every case, but it takes effect only in the constant pixel mode, whose case expects
    // 2. The other cases would fail if it leaked into their scale.
    scaler->scaleFactor = 2;
    EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-3f) << c.w << "x" << c.h << " " << c.match;
    glm::vec2 size = canvas->CanvasSize();
    // The canvas size is in units before scaling: 800 px at scale 2 are 400 units.
    EXPECT_NEAR(size.x * canvas->ScaleFactor(), static_cast<float>(c.w), 1e-2f);
  }
}

TEST_F(UiLayoutTest, ScaledCanvasKeepsCornerAnchoredNodesAtTheirCorners) {
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  RectTransform& n = Node("top left");
  n.anchorMin = n.anchorMax = n.pivot = {0, 1};
  n.sizeDelta = {100, 50};
  n.SetAnchoredPosition({10, -20});
  // The scale is 960 / 1920 = 0.5, which halves both offset and size. The bottom edge is the
  // screen height less the offset of 10 and the height of 25, so 925.
  ExpectRect(ScreenRect(n), 5, 960 - 10 - 25, 50, 25);
  // The screen turns: the node follows its corner.
  app.GetScreen().width = 960;
  app.GetScreen().height = 540;
  Rect r = ScreenRect(n);
  // Read after the turn: 540 / 1920 = 0.28125, since the scaler still follows the height.
  float s = canvas->ScaleFactor();
  ExpectRect(r, 10 * s, 540 - 20 * s - 50 * s, 100 * s, 50 * s);
}

TEST_F(UiLayoutTest, NestedNodesUseTheirParentsRectangle) {
  RectTransform& parent = Node("parent");
  parent.anchorMin = parent.anchorMax = parent.pivot = {0, 0};
  parent.sizeDelta = {400, 400};
  parent.SetAnchoredPosition({0, 0});
  RectTransform& child = Node("child", &parent.GetObject());
  child.anchorMin = child.anchorMax = child.pivot = {1, 1};
  child.sizeDelta = {100, 100};
  // The child's top-right corner sits on the parent's, so it starts at 400 - 100 = 300 on both
  // axes.
  ExpectRect(ScreenRect(child), 300, 300, 100, 100);
  // Growing the parent keeps the child in its corner.
  parent.sizeDelta = {600, 500};
  ExpectRect(ScreenRect(child), 500, 400, 100, 100);
  // The anchored position is measured from the anchor, which moved with the parent's corner, so it
  // stays 0 although the child moved on the screen.
  EXPECT_NEAR(child.AnchoredPosition().x, 0, 1e-4f);
}

TEST_F(UiLayoutTest, TransformPositionAndAnchoredPositionStayInStep) {
  RectTransform& n = Node("n");
  n.anchorMin = n.anchorMax = {0, 1};
  n.SetAnchoredPosition({30, -40});
  // Relative to the parent's pivot at the canvas centre.
  glm::vec3 lp = n.GetObject().GetTransform().localPosition;
  // The canvas centre is 540 from the left and 960 from the top, so the top-left anchor is at
  // (-540, 960) and the node at (-510, 920).
  EXPECT_NEAR(lp.x, -540 + 30, 1e-3f);
  EXPECT_NEAR(lp.y, 960 - 40, 1e-3f);
  // A direct write to the transform moves the node the same way.
  n.GetObject().GetTransform().localPosition = glm::vec3(0, 0, 5);
  // The new local position is the canvas centre, which lies 540 right of the top-left anchor and
  // 960 below it. The anchored y is negative because y points up.
  EXPECT_NEAR(n.AnchoredPosition().x, 540, 1e-3f);
  EXPECT_NEAR(n.AnchoredPosition().y, -960, 1e-3f);
  EXPECT_NEAR(n.LocalPosition().z, 5, 1e-6f);
  // Overlay canvases put nodes in screen pixels.
  glm::vec3 w = n.WorldPosition();
  EXPECT_NEAR(w.x, 540, 1e-3f);
  EXPECT_NEAR(w.y, 960, 1e-3f);
}

TEST_F(UiLayoutTest, SiblingOrderChangesWithoutEnableHooks) {
  RectTransform& a = Node("a");
  Node("b");
  Node("c");
  auto& probe = a.GetObject().AddComponent<HookProbe>();
  a.SetAsLastSibling();
  // A reference to the live child list, so the checks below see each reorder: b c a, then b a c,
  // then a b c.
  const auto& ch = canvas->GetObject().Children();
  EXPECT_EQ(ch[0]->Name(), "b");
  EXPECT_EQ(ch[2]->Name(), "a");
  a.SetSiblingIndex(1);
  EXPECT_EQ(ch[1]->Name(), "a");
  EXPECT_EQ(a.GetSiblingIndex(), 1);
  a.SetAsFirstSibling();
  EXPECT_EQ(ch[0]->Name(), "a");
  // The one enable comes from adding the probe to an active node. Three reorders have added none,
  // so moving a node must not detach and attach it again.
  EXPECT_EQ(probe.enables, 1);
  EXPECT_EQ(probe.disables, 0);
  // Also under an inactive parent.
  RectTransform& hidden = Node("hidden");
  hidden.GetObject().SetActive(false);
  RectTransform& x = Node("x", &hidden.GetObject());
  Node("y", &hidden.GetObject());
  auto& p2 = x.GetObject().AddComponent<HookProbe>();
  x.SetAsLastSibling();
  // The children were x, y and are now y, x.
  EXPECT_EQ(hidden.GetObject().Children()[1]->Name(), "x");
  // The node was never active in the hierarchy, so its hook has not run at all.
  EXPECT_EQ(p2.enables, 0);
  EXPECT_FALSE(x.GetObject().ActiveInHierarchy());
}

class UiLayoutGroupTest : public UiLayoutTest {
 protected:
  // Returns the row and hands the group back through the pointer reference, typed as the common
  // base so that tests configure rows and columns alike. The node is pinned to the top-left corner
  // and is 1000 by 200.
  RectTransform& Row(LayoutGroup*& group, bool vertical) {
    RectTransform& row = Node("row");
    row.anchorMin = row.anchorMax = row.pivot = {0, 1};
    row.sizeDelta = {1000, 200};
    if (vertical)
      group = &row.GetObject().AddComponent<VerticalLayoutGroup>();
    else
      group = &row.GetObject().AddComponent<HorizontalLayoutGroup>();
    return row;
  }
  RectTransform& Item(RectTransform& row, float w, float h) {
    RectTransform& it = Node("item", &row.GetObject());
    // The preferred size is what the layout group reads. The node's own size is left at its
    // default, which shows when a group skips the item.
    auto& le = it.GetObject().AddComponent<LayoutElement>();
    le.preferredWidth = w;
    le.preferredHeight = h;
    return it;
  }
};

TEST_F(UiLayoutGroupTest, RowPlacesChildrenWithSpacingPaddingAndAlignment) {
  LayoutGroup* g;
  RectTransform& row = Row(g, false);
  g->spacing = 10;
  g->padding.left = 5;
  g->childForceExpandWidth = g->childForceExpandHeight = false;
  g->childAlignment = TextAnchor::MiddleLeft;
  RectTransform& a = Item(row, 100, 40);
  RectTransform& b = Item(row, 200, 60);
  RectTransform& c = Item(row, 100, 80);
  RectTransform& skipped = Item(row, 300, 10);
  skipped.GetObject().GetComponent<LayoutElement>()->ignoreLayout = true;
  // The group places its children during this call, so it has to come after the setup and before
  // the rectangles are read.
  UiSystem::Of(app).UpdateCanvases();
  Rect rr = ScreenRect(row);
  ExpectRect(ScreenRect(a), rr.x + 5, rr.Center().y - 20, 100, 40);
  // 5 padding + 100 + 10 spacing = 115, and the next child starts at 115 + 200 + 10 = 325.
  // Vertically the children are centred, so half their height is subtracted from the row's centre.
  ExpectRect(ScreenRect(b), rr.x + 115, rr.Center().y - 30, 200, 60);
  ExpectRect(ScreenRect(c), rr.x + 325, rr.Center().y - 40, 100, 80);
  // Comes to 425; the ignored item adds neither its 300 nor another spacing.
  EXPECT_NEAR(g->TotalPreferred(0), 5 + 100 + 10 + 200 + 10 + 100, 1e-3f);
  // Still the default width of 100 and not the preferred 300.
  EXPECT_NEAR(ScreenRect(skipped).width, 100, 1e-3f);  // untouched

  // Spare room goes to the children when they expand.
  g->childForceExpandWidth = true;
  UiSystem::Of(app).UpdateCanvases();
  // 575 units are left over and shared by three children, about 191.7 each. The ignored item gets
  // no share.
  float spare = (1000 - 425) / 3.0f;
  EXPECT_NEAR(ScreenRect(a).width, 100 + spare, 1e-2f);
  EXPECT_NEAR(ScreenRect(c).XMax(), rr.x + 1000, 1e-2f);

  // Centred without expansion.
  g->childForceExpandWidth = false;
  g->childAlignment = TextAnchor::MiddleCenter;
  UiSystem::Of(app).UpdateCanvases();
  // The padding is taken off first: the 420 wide content is centred in the remaining 995, so it
  // starts at 5 + 287.5 = 292.5.
  float left = 5 + (1000 - 425) / 2.0f;
  EXPECT_NEAR(ScreenRect(a).x, rr.x + left, 1e-2f);
}

TEST_F(UiLayoutGroupTest, ColumnAndFitterSizeToContent) {
  LayoutGroup* g;
  RectTransform& col = Row(g, true);
  g->spacing = 4;
  // In the order left, right, top, bottom, as the sums below show: 3 above the first child and 5
  // below the last.
  g->padding = {2, 2, 3, 5};
  g->childForceExpandWidth = g->childForceExpandHeight = false;
  auto& fit = col.GetObject().AddComponent<ContentSizeFitter>();
  // The fitter replaces the 1000 by 200 that Row gave the node with the size its content needs.
  fit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  fit.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  RectTransform& a = Item(col, 300, 50);
  RectTransform& b = Item(col, 200, 70);
  UiSystem::Of(app).UpdateCanvases();
  Rect cr = ScreenRect(col);
  EXPECT_NEAR(cr.height, 3 + 50 + 4 + 70 + 5, 1e-3f);
  // The widest child sets the width of a column, while the heights add up.
  EXPECT_NEAR(cr.width, 2 + 300 + 2, 1e-3f);
  // Children are stacked from the top edge, but the check wants the bottom edge, so the child's
  // own height is subtracted too.
  ExpectRect(ScreenRect(a), cr.x + 2, cr.YMax() - 3 - 50, 300, 50);
  ExpectRect(ScreenRect(b), cr.x + 2, cr.YMax() - 3 - 50 - 4 - 70, 200, 70);
  // An inactive child takes no room.
  a.GetObject().SetActive(false);
  ForceRebuildLayout(col);
  // 78 instead of 132: with the child's 50 its spacing of 4 disappears as well.
  EXPECT_NEAR(ScreenRect(col).height, 3 + 70 + 5, 1e-3f);
}

}  // namespace
}  // namespace engine::ui

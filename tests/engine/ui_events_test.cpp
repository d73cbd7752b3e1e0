// Hit testing and pointer event routing, driven through engine::Input like a
// person's pointer.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/inspect.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

using Log = std::vector<std::string>;

// Press, release, click, enter and exit, written to a shared log.
struct Clicks : Component,
                IPointerDownHandler,
                IPointerUpHandler,
                IPointerClickHandler,
                IPointerEnterHandler,
                IPointerExitHandler {
  // Not owned. Add dereferences it without a check, so it has to be set before the first pointer
  // event arrives; Listen does this for nodes of the fixture.
  Log* log = nullptr;
  // Gets one entry per event, next to the log entry. Take empties the shared log but not this
  // list, so a test that reuses a component clears it by hand.
  std::vector<int> ids;
  void Add(const char* what, const PointerEventData& e) {
    log->push_back(GetObject().Name() + ":" + what);
    ids.push_back(e.pointerId);
  }
  void OnPointerDown(PointerEventData& e) override { Add("down", e); }
  void OnPointerUp(PointerEventData& e) override { Add("up", e); }
  void OnPointerClick(PointerEventData& e) override { Add("click", e); }
  void OnPointerEnter(PointerEventData& e) override { Add("enter", e); }
  void OnPointerExit(PointerEventData& e) override { Add("exit", e); }
};

struct Drags : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
  Log* log = nullptr;
  // Sum of the deltas passed to OnDrag. OnBeginDrag adds nothing, so movement made before dragging
  // starts is not part of it.
  glm::vec2 total{0};
  void OnBeginDrag(PointerEventData&) override { log->push_back(GetObject().Name() + ":begin"); }
  void OnDrag(PointerEventData& e) override {
    total += e.delta;
    log->push_back(GetObject().Name() + ":drag");
  }
  void OnEndDrag(PointerEventData&) override { log->push_back(GetObject().Name() + ":end"); }
};

// The screen is 1000 by 1000 and the tests use the same pixel numbers for boxes and for pointer
// positions. Down, Move and Up each queue one input event and run one frame, the components write
// to the shared log during that frame, and Take hands the entries to the test.
class UiEventsTest : public ::testing::Test {
 protected:
  UiEventsTest() {
    app.GetScreen().width = 1000;
    app.GetScreen().height = 1000;
    canvas = &CreateCanvas(app, "Canvas");
  }
  // A box whose screen rectangle is x, y, w, h (bottom-left origin).
  RectTransform& Box(const char* name, float x, float y, float w, float h,
                     SceneObject* parent = nullptr) {
    RectTransform& r = AddNode(parent ? *parent : canvas->GetObject(), name);
    // With both anchors on one point the size is exactly sizeDelta, and with the pivot at the same
    // corner the anchored position is the offset between the parent's and the box's bottom-left
    // corners.
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {w, h};
    if (parent) {
      // Callers give screen coordinates for children too, so the parent's corner is subtracted.
      // The parent must already be in its final place, since the offset is worked out once, here.
      RectTransform* pr = RectOf(*parent);
      Rect ps = ScreenRect(*pr);
      r.SetAnchoredPosition({x - ps.x, y - ps.y});
    } else {
      r.SetAnchoredPosition({x, y});
    }
    // The image is the graphic that pointers hit. Turning off its raycastTarget lets them pass
    // through the box.
    r.GetObject().AddComponent<Image>();
    return r;
  }
  Clicks& Listen(RectTransform& r) {
    auto& c = r.GetObject().AddComponent<Clicks>();
    c.log = &log;
    return c;
  }
  // Steps a whole frame after queuing the event, so a press and its release are handled in
  // different frames. A test that needs two pointers in one frame pushes to the input directly.
  void Down(glm::vec2 p, int id = 0) {
    app.GetInput().PushPointerDown(id, p);
    app.Step(1.0 / 60);
  }
  void Move(glm::vec2 p, int id = 0) {
    app.GetInput().PushPointerMove(id, p);
    app.Step(1.0 / 60);
  }
  void Up(glm::vec2 p, int id = 0) {
    app.GetInput().PushPointerUp(id, p);
    app.Step(1.0 / 60);
  }
  // For a finger on a listening node this logs five entries: enter, down, up, click, exit. That is
  // why tests look at index 1 for the node that was pressed and at a size of 5 for a full tap.
  void Tap(glm::vec2 p, int id = 0) {
    Down(p, id);
    Up(p, id);
  }
  Log Take() {
    // A moved-from vector has no specified content, so it is cleared before reuse. The member
    // itself stays where it is, which keeps the log pointers held by the components valid.
    Log out = std::move(log);
    log.clear();
    return out;
  }

  App app;
  Canvas* canvas;
  Log log;
};

TEST_F(UiEventsTest, TopElementWinsAndClicksNeedTheReleaseOverTheSameElement) {
  Listen(Box("a", 0, 0, 200, 200));
  Listen(Box("b", 100, 100, 200, 200));
  Tap({150, 150});
  // The finger no longer exists after the release, so the exit follows the click in the same tap.
  EXPECT_EQ(Take(), (Log{"b:enter", "b:down", "b:up", "b:click", "b:exit"}));
  Tap({50, 50});
  EXPECT_EQ(Take(), (Log{"a:enter", "a:down", "a:up", "a:click", "a:exit"}));
  // Pressed on b, released over a: b gets its release but nobody a click.
  Down({250, 250});
  Move({50, 50});
  Up({50, 50});
  // Hover follows the pointer while the press stays with b: the move logs b:exit and a:enter, and
  // the release still goes to b.
  EXPECT_EQ(Take(), (Log{"b:enter", "b:down", "b:exit", "a:enter", "b:up", "a:exit"}));
  // Leaving and coming back before the release still clicks.
  Down({250, 250});
  Move({500, 500});
  Move({250, 250});
  // The pointer travelled 250 px each way, yet the click survives because b has no drag handler to
  // take the press over.
  Up({250, 250});
  Log l = Take();
  EXPECT_EQ(l.back(), "b:exit");
  EXPECT_EQ(l[l.size() - 2], "b:click");
}

TEST_F(UiEventsTest, CanvasGroupsBlockAndDisableAndHiddenNodesLetPointersThrough) {
  auto& below = Listen(Box("below", 0, 0, 300, 300));
  RectTransform& top = Box("top", 0, 0, 300, 300);
  auto& button = top.GetObject().AddComponent<Button>();
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  Tap({10, 10});
  EXPECT_EQ(clicks, 1);
  // The button's node logs nothing itself, so an empty log means that the node below got no event,
  // not even an enter.
  EXPECT_TRUE(Take().empty());

  // Not blocking: the pointer goes through to what is below.
  auto& group = top.GetObject().AddComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  Tap({10, 10});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Take(), (Log{"below:enter", "below:down", "below:up", "below:click", "below:exit"}));

  // Blocking but not interactable: the button swallows the press and does nothing.
  group.blocksRaycasts = true;
  group.interactable = false;
  Tap({10, 10});
  EXPECT_EQ(clicks, 1);
  // Empty again: a disabled button still covers what is below it, unlike a group that does not
  // block.
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(button.CurrentState(), Selectable::State::Disabled);

  // A graphic that is not a raycast target, or an inactive node, is not hit.
  group.interactable = true;
  top.GetObject().GetComponent<Image>()->raycastTarget = false;
  Tap({10, 10});
  // Five entries are the complete tap on the node below.
  EXPECT_EQ(Take().size(), 5u);
  top.GetObject().GetComponent<Image>()->raycastTarget = true;
  top.GetObject().SetActive(false);
  Tap({10, 10});
  EXPECT_EQ(Take().size(), 5u);
  // Still the one click of the first tap; none of the four taps after it reached the button.
  EXPECT_EQ(clicks, 1);
  (void)below;
}

// The child covers 50 to 250 and the mask 0 to 100 on both axes, so the child can be hit only
// where they overlap, from 50 to 100. Elsewhere the pointer falls through to the background.
TEST_F(UiEventsTest, MasksClipHitsToTheirRectangleAndShape) {
  Listen(Box("bg", 0, 0, 1000, 1000));
  RectTransform& mask = Box("mask", 0, 0, 100, 100);
  mask.GetObject().AddComponent<Mask>();
  // The mask's own image must not take hits, or it would stand in front of the background. It
  // still clips its child.
  mask.GetObject().GetComponent<Image>()->raycastTarget = false;
  Listen(Box("child", 50, 50, 200, 200, &mask.GetObject()));
  Tap({150, 150});  // the child's part outside the mask
  EXPECT_EQ(Take()[1], "bg:down");
  Tap({75, 75});
  EXPECT_EQ(Take()[1], "child:down");
  // A round mask cuts its corners off.
  mask.GetObject().GetComponent<Image>()->cornerRadius = 50;
  RectTransform* child = RectOf(*FindNode(app, "Canvas/mask/child"));
  // Moves the child to -50 to 150, over the whole mask, so that only the mask's shape decides the
  // hit. Radius 50 on a 100 px box is a circle around (50, 50); the point (6, 6) is about 62 px
  // from its centre and therefore outside.
  child->SetAnchoredPosition({-50, -50});
  Tap({6, 6});
  EXPECT_EQ(Take()[1], "bg:down");
  Tap({50, 50});
  EXPECT_EQ(Take()[1], "child:down");
}

TEST_F(UiEventsTest, DragBeginsPastTheThresholdAndThenNoClick) {
  RectTransform& box = Box("box", 0, 0, 400, 400);
  Listen(box);
  auto& d = box.GetObject().AddComponent<Drags>();
  d.log = &log;
  // 5 px is under the threshold: a click.
  Down({100, 100});
  Move({105, 100});
  Up({105, 100});
  EXPECT_EQ(Take(), (Log{"box:enter", "box:down", "box:up", "box:click", "box:exit"}));
  // Past it: begin, drags, end; no click.
  Down({100, 100});
  Move({108, 100});
  Move({130, 100});
  Move({160, 100});
  Up({160, 100});
  // The release comes before the end of the drag, and the click is dropped. Three moves give two
  // drag calls.
  EXPECT_EQ(Take(), (Log{"box:enter", "box:down", "box:begin", "box:drag", "box:drag", "box:up",
                         "box:end", "box:exit"}));
  // Drag deltas count from the previous move and not from the press: 22 + 30 = 52, without the
  // first 8 px.
  EXPECT_NEAR(d.total.x, 52, 1e-4f);
  // A drag handler above the pressed node takes the drag; the press ends for the node.
  RectTransform& inner = Box("inner", 10, 10, 50, 50, &box.GetObject());
  Listen(inner);
  Take();
  Down({20, 20});
  Move({60, 20});
  Up({60, 20});
  // Enter goes to the inner node first and then to its parent. Once the parent starts dragging,
  // the inner node gets its release at once, before the first drag call, and no click follows.
  EXPECT_EQ(Take(), (Log{"inner:enter", "box:enter", "inner:down", "box:begin", "inner:up",
                         "box:drag", "box:end", "inner:exit", "box:exit"}));
}

TEST_F(UiEventsTest, PointerIdsSeparateFingersAndTheMouse) {
  auto& a = Listen(Box("a", 0, 0, 100, 100));
  auto& b = Listen(Box("b", 200, 0, 100, 100));
  // Both presses are queued before one step, so two fingers are handled in the same frame. They
  // are lifted in the opposite order, which must not mix up their targets.
  app.GetInput().PushPointerDown(0, {50, 50});
  app.GetInput().PushPointerDown(1, {250, 50});
  app.Step(1.0 / 60);
  app.GetInput().PushPointerUp(1, {250, 50});
  app.Step(1.0 / 60);
  app.GetInput().PushPointerUp(0, {50, 50});
  app.Step(1.0 / 60);
  // Five ids for enter, down, up, click and exit, none of them from the other finger.
  EXPECT_EQ(a.ids, (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(b.ids, (std::vector<int>{1, 1, 1, 1, 1}));
  Take();
  // The mouse hovers: enter and exit without a press, and keeps hovering after a click.
  a.ids.clear();
  app.GetInput().PushPointerMove(Input::kMouseLeft, {50, 50});
  app.Step(1.0 / 60);
  app.GetInput().PushPointerMove(Input::kMouseLeft, {250, 50});
  app.Step(1.0 / 60);
  Tap({250, 50}, Input::kMouseLeft);
  // No b:exit at the end: unlike a finger, the mouse is still there after its button is released.
  EXPECT_EQ(Take(), (Log{"a:enter", "a:exit", "b:enter", "b:down", "b:up", "b:click"}));
  EXPECT_EQ(a.ids, (std::vector<int>{-1, -1}));
  EXPECT_TRUE(UiSystem::Of(app).IsPointerOverUi(-1));
}

TEST_F(UiEventsTest, HigherSortingOrderAndLaterSiblingsAreOnTop) {
  Listen(Box("a", 0, 0, 100, 100));
  Canvas& second = CreateCanvas(app, "Second");
  RectTransform& other = AddNode(second.GetObject(), "other");
  other.anchorMin = other.anchorMax = other.pivot = {0, 0};
  other.sizeDelta = {100, 100};
  other.GetObject().AddComponent<Image>();
  auto& c = other.GetObject().AddComponent<Clicks>();
  c.log = &log;
  Tap({50, 50});
  // With no sorting order set by the test, the canvas created later is on top.
  EXPECT_EQ(Take()[1], "other:down");
  // A lower order beats creation order and puts the whole canvas below the first one.
  second.sortingOrder = -1;
  Tap({50, 50});
  EXPECT_EQ(Take()[1], "a:down");
  // Within a canvas the last sibling is drawn last and hit first.
  Listen(Box("b", 0, 0, 100, 100));
  Tap({50, 50});
  EXPECT_EQ(Take()[1], "b:down");
  RectOf(*FindNode(app, "Canvas/a"))->SetAsLastSibling();
  Tap({50, 50});
  EXPECT_EQ(Take()[1], "a:down");
}

TEST_F(UiEventsTest, WorldSpaceCanvasIsHitThroughItsCamera) {
  SceneObject& camObj = app.CreateObject("Camera");
  camObj.GetTransform().localPosition = {0, 0, -10};
  auto& cam = camObj.AddComponent<Camera>();
  Canvas& world = CreateCanvas(app, "World", RenderMode::WorldSpace);
  RectTransform* root = RectOf(world.GetObject());
  root->sizeDelta = {200, 200};
  // Brings canvas units to world units: the 200 unit root becomes 2 wide and the 100 unit panel 1
  // wide, from -0.5 to 0.5 around the origin.
  world.GetObject().GetTransform().localScale = glm::vec3(0.01f);
  RectTransform& panel = AddNode(world.GetObject(), "panel");
  panel.sizeDelta = {100, 100};
  panel.GetObject().AddComponent<Image>();
  auto& c = panel.GetObject().AddComponent<Clicks>();
  c.log = &log;
  // Pointer positions are turned into hits on this canvas through this camera, so it is set before
  // the first tap.
  world.worldCamera = &cam;
  Tap({500, 500});
  EXPECT_EQ(Take()[1], "panel:down");
  // The panel spans one world unit at 10 units away: well inside 100 px of the centre.
  glm::vec3 edge = cam.WorldToScreenPoint({0.5f, 0, 0});
  Tap({edge.x - 3, 500});
  EXPECT_EQ(Take().size(), 5u);
  Tap({edge.x + 3, 500});
  EXPECT_TRUE(Take().empty());
  auto rect = NodeScreenRect(app, "World/panel");
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->XMax(), edge.x, 0.5f);
}

TEST_F(UiEventsTest, InspectionHelpersPressThroughTheSamePath) {
  RectTransform& host = Box("Host", 0, 0, 200, 100);
  auto& button = host.GetObject().AddComponent<Button>();
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  RectTransform& label = AddNode(host.GetObject(), "Label");
  auto& text = label.GetObject().AddComponent<Text>();
  text.text = "Host a room";
  // Keeps the label from taking the hit in place of the host that carries the button.
  text.raycastTarget = false;
  EXPECT_TRUE(Press(app, "Canvas/Host"));
  EXPECT_EQ(clicks, 1);
  // The host has no text of its own; the text is found on its child.
  EXPECT_EQ(NodeText(app, "Canvas/Host"), "Host a room");
  EXPECT_TRUE(NodeActive(app, "Canvas/Host/Label"));
  auto r = NodeScreenRect(app, "Canvas/Host");
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->width, 200, 1e-3f);

  // Covered by another node: nothing is pressed.
  Box("Cover", 0, 0, 500, 500);
  // The cover is a later sibling and spans the whole host, so a press at the host's position would
  // land on the cover. Press reports false and logs the reason instead of calling the button
  // directly.
  EXPECT_FALSE(Press(app, "Canvas/Host"));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(app.GetLog().Contains("covered by Cover"));
  host.GetObject().SetActive(false);
  EXPECT_FALSE(Press(app, "Canvas/Host"));
  // The label was not switched off itself; it counts as inactive because its parent is.
  EXPECT_FALSE(NodeActive(app, "Canvas/Host/Label"));
  EXPECT_FALSE(Press(app, "Canvas/Nothing"));
}

TEST_F(UiEventsTest, ANodeDestroyedWhileHeldGetsNoMoreEvents) {
  RectTransform& box = Box("box", 0, 0, 100, 100);
  Listen(box);
  Down({50, 50});
  app.Destroy(box.GetObject());
  // Runs a frame between the destruction and the release, so the release arrives for a pointer
  // whose pressed node is gone. The box reference must not be used from here on.
  app.Step(1.0 / 60);
  Up({50, 50});
  // Neither up, click nor exit follows the press.
  EXPECT_EQ(Take(), (Log{"box:enter", "box:down"}));
}

}  // namespace
}  // namespace engine::ui

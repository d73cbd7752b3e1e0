// Input field typing rules, the scroll view's drag, inertia and bounds, the
// slider, the toggle and the button's tint, driven through the App's input.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/inspect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// These tests build small widget trees under one canvas, queue input on the App and step frames so
// that the widgets react to it. Pushed input has no effect until a Step, so each check of a
// reaction follows one, either called directly or made by helpers such as Type, Press and Drag.
// Those helpers find nodes by path, such as Canvas/Field, so names must be unique among siblings.
// Results are read from the components and from lists filled by event callbacks.
class UiWidgetsTest : public ::testing::Test {
 protected:
  UiWidgetsTest() {
    // With a 1000 by 1000 screen the tests use one set of numbers for both layout and pointer: a
    // box at x 100 is hit by a press at screen x 100 and beyond.
    app.GetScreen().width = 1000;
    app.GetScreen().height = 1000;
    canvas = &CreateCanvas(app, "Canvas");
  }
  // Anchors and pivot at the lower left make x and y the box's lower left corner inside its
  // parent, so a box at (100, 100) sized 800 by 40 covers x 100 to 900 and y 100 to 140. The Image
  // gives the pointer something to hit.
  RectTransform& Box(const char* name, float x, float y, float w, float h,
                     SceneObject* parent = nullptr) {
    RectTransform& r = AddNode(parent ? *parent : canvas->GetObject(), name);
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {w, h};
    r.SetAnchoredPosition({x, y});
    r.GetObject().AddComponent<Image>();
    return r;
  }
  // Both texts refuse raycasts so that a press lands on the box's own Image, on the object that
  // carries the InputField. The returned reference is valid only until that object is destroyed.
  InputField& Field(const char* name, float y) {
    RectTransform& r = Box(name, 100, y, 600, 80);
    RectTransform& t = AddNode(r.GetObject(), "Text");
    t.FillParent();
    auto& text = t.GetObject().AddComponent<Text>();
    text.raycastTarget = false;
    RectTransform& ph = AddNode(r.GetObject(), "Placeholder");
    ph.FillParent();
    auto& phText = ph.GetObject().AddComponent<Text>();
    phText.text = "Room code";
    phText.raycastTarget = false;
    auto& f = r.GetObject().AddComponent<InputField>();
    f.textComponent = &text;
    f.placeholder = &phText;
    return f;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Step(1.0 / 60);
  }
  App app;
  Canvas* canvas;
};

TEST_F(UiWidgetsTest, TypingFollowsTheContentTypeAndTheCharacterLimit) {
  struct Case {
    InputField::ContentType type;
    // 0 means no limit.
    int limit;
    std::vector<std::string> typed;  // one frame each
    std::string expected;
  };
  using CT = InputField::ContentType;
  // Refused characters are dropped one by one and the rest is kept. A minus counts only at the
  // start, so "-12-3a" gives -123 and a "-" typed after 7 is lost; a second decimal point goes the
  // same way. The limit counts accepted characters only: "a-b-c-d" with limit 3 still reaches abc.
  const Case cases[] = {
      {CT::Standard, 0, {"Hazır ok"}, "Hazır ok"},
      {CT::Standard, 0, {"a\tb"}, "ab"},
      {CT::Alphanumeric, 0, {"ab-c 1!", "Z9"}, "abc1Z9"},
      {CT::Alphanumeric, 0, {"ı2"}, "2"},
      {CT::IntegerNumber, 0, {"-12-3a"}, "-123"},
      {CT::IntegerNumber, 0, {"7", "-"}, "7"},
      {CT::DecimalNumber, 0, {"1.2.3", "-"}, "1.23"},
      {CT::Standard, 5, {"abc", "defg"}, "abcde"},
      {CT::Alphanumeric, 3, {"a-b-c-d"}, "abc"},
  };
  for (const Case& c : cases) {
    InputField& f = Field("Field", 400);
    f.contentType = c.type;
    f.characterLimit = c.limit;
    // Typing an empty string only focuses the field, so that the text pushed below has somewhere
    // to go.
    ASSERT_TRUE(Type(app, "Canvas/Field", ""));
    for (const std::string& t : c.typed) {
      app.GetInput().PushText(t);
      Step();
    }
    EXPECT_EQ(f.GetText(), c.expected) << c.typed[0];
    EXPECT_EQ(NodeText(app, "Canvas/Field/Text"), c.expected);
    // The next case makes another field at the same path, so this one must be gone before Type and
    // NodeText look it up.
    app.Destroy(f.GetObject());
    Step();
  }
}

TEST_F(UiWidgetsTest, EditingEventsAndKeys) {
  InputField& f = Field("Field", 400);
  // This field only serves as the place to press when the edit has to end.
  Field("Other", 100);
  std::vector<std::string> changes, ends, submits;
  f.onValueChanged.Add([&](const std::string& s) { changes.push_back(s); });
  f.onEndEdit.Add([&](const std::string& s) { ends.push_back(s); });
  f.onSubmit.Add([&](const std::string& s) { submits.push_back(s); });

  ASSERT_TRUE(Type(app, "Canvas/Field", "abc"));
  EXPECT_TRUE(f.IsFocused());
  // Text that arrives together raises one change, not one per character.
  EXPECT_EQ(changes, (std::vector<std::string>{"abc"}));
  EXPECT_FALSE(f.placeholder->IsEnabled());
  // The caret starts at 3, after abc. Backspace leaves ab with the caret at 2, Left moves it to 1,
  // and X goes in there, giving aXb with the caret at 2.
  app.GetInput().PushKeyDown(Key::Backspace);
  app.GetInput().PushKeyUp(Key::Backspace);
  Step(2);
  app.GetInput().PushKeyDown(Key::Left);
  app.GetInput().PushKeyUp(Key::Left);
  Step(2);
  app.GetInput().PushText("X");
  Step();
  EXPECT_EQ(f.GetText(), "aXb");
  EXPECT_EQ(f.CaretPosition(), 2);
  // The caret stands after the second character (18 units each at size 36).
  auto caret = NodeScreenRect(app, "Canvas/Field/Caret Layer/Caret");
  ASSERT_TRUE(caret);
  // 100 is the field's left edge and 36 is two characters of 18.
  EXPECT_NEAR(caret->Center().x, 100 + 36, 1e-3f);
  EXPECT_TRUE(NodeActive(app, "Canvas/Field/Caret Layer/Caret"));

  // Pressing elsewhere ends the edit.
  ASSERT_TRUE(Press(app, "Canvas/Other"));
  EXPECT_FALSE(f.IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"aXb"}));

  // Focusing selects everything, so typing replaces it; Return submits and ends.
  ASSERT_TRUE(Type(app, "Canvas/Field", "new", true));
  EXPECT_EQ(f.GetText(), "new");
  EXPECT_EQ(submits, (std::vector<std::string>{"new"}));
  EXPECT_EQ(ends.back(), "new");
  // Return raises the end of the edit once, along with the submit; losing focus does not raise it
  // again. The other entry is aXb from before.
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_FALSE(f.IsFocused());
  EXPECT_EQ(UiSystem::Of(app).Selected(), nullptr);

  // Text from code raises the change once, and not again for the same text.
  changes.clear();
  f.SetText("code");
  f.SetText("code");
  f.SetTextWithoutNotify("quiet");
  EXPECT_EQ(changes, (std::vector<std::string>{"code"}));
  // The silent change still reaches the display, and the path may name the field itself instead of
  // its Text child.
  EXPECT_EQ(NodeText(app, "Canvas/Field"), "quiet");
}

TEST_F(UiWidgetsTest, AFilterThatRewritesTheTextSettles) {
  InputField& f = Field("Field", 400);
  int raised = 0;
  // The typed "ab0io12x9" loses its 0, is cut at five characters and becomes ABIO1. SetText raises
  // the event again, and that second run keeps the whole text, so it calls nothing further and the
  // chain ends.
  f.onValueChanged.Add([&](const std::string&) {
    ++raised;
    std::string kept;
    for (char c : f.GetText())
      if (c != '0' && kept.size() < 5) kept += static_cast<char>(std::toupper(c));
    if (kept != f.GetText()) f.SetText(kept);
  });
  ASSERT_TRUE(Type(app, "Canvas/Field", "ab0io12x9"));
  EXPECT_EQ(f.GetText(), "ABIO1");
  EXPECT_EQ(raised, 2);  // the typed change, then the rewrite, which finds nothing more
  // The displayed text never takes markup from the field.
  f.SetText("<b>x</b>");
  EXPECT_FALSE(f.textComponent->richText);
}

TEST_F(UiWidgetsTest, ReadOnlyAndNotInteractableFieldsRefuseText) {
  InputField& f = Field("Field", 400);
  f.readOnly = true;
  // readOnly stops typing only; code can still set the text.
  f.SetText("keep");
  ASSERT_TRUE(Type(app, "Canvas/Field", "x"));
  EXPECT_EQ(f.GetText(), "keep");
  InputField& g = Field("Locked", 100);
  g.SetInteractable(false);
  // Type reports failure on a locked field, whereas it succeeds on a read-only one and merely
  // changes nothing.
  EXPECT_FALSE(Type(app, "Canvas/Locked", "x"));
  EXPECT_EQ(g.GetText(), "");
}

// Adds a 400 by 400 scroll view with content 1200 high, which leaves 800 units of vertical travel.
// The view sits at the screen's lower left corner, so pointer positions below 400 fall inside it.
class UiScrollTest : public UiWidgetsTest {
 protected:
  UiScrollTest() {
    RectTransform& view = Box("Scroll", 0, 0, 400, 400);
    view.GetObject().AddComponent<Mask>();
    scroll = &view.GetObject().AddComponent<ScrollRect>();
    content = &AddNode(view.GetObject(), "Content");
    // Pinned by its top left corner, the content shows its top at y 0 and its bottom at y 800.
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    content->sizeDelta = {400, 1200};
    content->SetAnchoredPosition({0, 0});
    // Alpha 0 keeps the Image invisible while it still covers the content for the pointer.
    content->GetObject().AddComponent<Image>().color = {1, 1, 1, 0};
    scroll->content = content;
    scroll->horizontal = false;
  }
  // Grows as the content moves up; a negative value means the top has been pulled below the view's
  // top edge.
  float Y() { return content->AnchoredPosition().y; }
  ScrollRect* scroll;
  RectTransform* content;
};

TEST_F(UiScrollTest, DragMovesContentAndInertiaCarriesItOn) {
  app.GetInput().PushPointerDown(0, {200, 100});
  Step();
  // 20 units a frame at 60 frames a second is 1200 units a second, far above the 100 asked of the
  // velocity after release.
  for (int i = 1; i <= 10; ++i) {
    app.GetInput().PushPointerMove(0, {200, 100 + 20.0f * i});
    Step();
  }
  EXPECT_NEAR(Y(), 200, 1e-3f);  // with the finger, the threshold included
  app.GetInput().PushPointerUp(0, {200, 300});
  Step();
  float afterRelease = Y();
  EXPECT_GT(scroll->velocity.y, 100);
  Step(30);
  EXPECT_GT(Y(), afterRelease + 20);  // kept moving
  // Ten seconds is enough for the velocity to reach exactly 0, not just a small value, so the
  // position no longer changes at all afterwards.
  Step(600);
  EXPECT_EQ(scroll->velocity.y, 0);
  float rest = Y();
  Step(10);
  EXPECT_EQ(Y(), rest);
  EXPECT_LE(rest, 800 + 1e-3f);
  // The normalised position runs from 1 at the top to 0 at the bottom: a rest at 600 would give
  // 0.25.
  EXPECT_NEAR(scroll->NormalizedPosition().y, 1 - rest / 800, 1e-3f);
}

TEST_F(UiScrollTest, ElasticBoundsStretchLessThanThePointerAndSpringBack) {
  // Pulling the top of the content down, past its limit.
  app.GetInput().PushPointerDown(0, {200, 300});
  Step();
  for (int i = 1; i <= 10; ++i) {
    app.GetInput().PushPointerMove(0, {200, 300 - 20.0f * i});
    Step();
  }
  // The pointer went down 200, and the content follows by less than that.
  float stretched = Y();
  EXPECT_LT(stretched, 0);
  EXPECT_GT(stretched, -200);  // rubber band
  app.GetInput().PushPointerUp(0, {200, 100});
  Step(120);
  EXPECT_NEAR(Y(), 0, 0.01f);

  // Clamped: never past the bounds.
  scroll->movementType = ScrollRect::MovementType::Clamped;
  DragAt(app, {200, 300}, {0, -200}, 10);
  EXPECT_NEAR(Y(), 0, 1e-3f);
  DragAt(app, {200, 50}, {0, 340}, 10);
  Step(600);
  EXPECT_LE(Y(), 800 + 1e-3f);
  // Normalised position set from code.
  scroll->SetVerticalNormalizedPosition(0.5f);
  // (1 - 0.5) * 800 = 400.
  EXPECT_NEAR(Y(), 400, 0.02f);
  scroll->SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(Y(), 0, 0.02f);
}

TEST_F(UiScrollTest, ButtonsInsideClickOnATapButNotAfterADrag) {
  // The item covers 1000 to 1100 of the content's 1200, counted from the bottom. With the
  // content's top at screen y 400 that is y 200 to 300, so it is in view without scrolling.
  RectTransform& b = Box("Item", 0, 1000, 400, 100, &content->GetObject());
  auto& button = b.GetObject().AddComponent<Button>();
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  auto r = NodeScreenRect(app, "Canvas/Scroll/Content/Item");
  ASSERT_TRUE(r);
  ASSERT_TRUE(Press(app, "Canvas/Scroll/Content/Item"));
  EXPECT_EQ(clicks, 1);
  // The drag starts on the button but is taken over by the scroll view: the content moves, no
  // click follows, and the button must not stay pressed.
  ASSERT_TRUE(Drag(app, "Canvas/Scroll/Content/Item", {0, 60}));
  EXPECT_EQ(clicks, 1);
  EXPECT_GT(Y(), 50);
  EXPECT_FALSE(button.IsPressed());
}

TEST_F(UiWidgetsTest, SliderFollowsThePointerAndShowsItsValue) {
  RectTransform& s = Box("Slider", 100, 100, 800, 40);
  RectTransform& fill = AddNode(s.GetObject(), "Fill");
  fill.anchorMin = {0, 0};
  fill.anchorMax = {0, 1};
  // No size of its own, so the fill's width comes from its anchors alone.
  fill.sizeDelta = {0, 0};
  fill.GetObject().AddComponent<Image>().raycastTarget = false;
  auto& slider = s.GetObject().AddComponent<Slider>();
  slider.fillRect = &fill;
  slider.minValue = 0;
  slider.maxValue = 100;
  slider.wholeNumbers = true;
  std::vector<float> seen;
  slider.onValueChanged.Add([&](float v) { seen.push_back(v); });
  // (300 - 100) / 800 = 0.25, which is 25 in the range 0 to 100 and fills 200 of the 800 units.
  PressAt(app, {300, 120});
  EXPECT_EQ(slider.Value(), 25);
  EXPECT_NEAR(ScreenRect(fill).width, 200, 1e-3f);
  // The pointer ends at x 1300, past the slider's right end at 900, and the value stops at the
  // maximum.
  DragAt(app, {300, 120}, {1000, 0}, 4);
  EXPECT_EQ(slider.Value(), 100);
  // Moving away from 100 silently makes the clamped SetValue below a real change.
  slider.SetValueWithoutNotify(10);
  slider.SetValue(1e9f);
  EXPECT_EQ(seen.back(), 100);
  // NaN does not pass through to the value; it ends at 0, which is also the minimum here.
  slider.SetValue(std::nanf(""));
  EXPECT_EQ(slider.Value(), 0);
  // Display only.
  slider.SetInteractable(false);
  // On an interactable slider this press would give 50.
  PressAt(app, {500, 120});
  EXPECT_EQ(slider.Value(), 0);
}

TEST_F(UiWidgetsTest, ToggleFlipsAndButtonTintFollowsItsState) {
  RectTransform& t = Box("Toggle", 0, 0, 100, 100);
  RectTransform& mark = AddNode(t.GetObject(), "Check");
  auto& check = mark.GetObject().AddComponent<Image>();
  check.raycastTarget = false;
  auto& toggle = t.GetObject().AddComponent<Toggle>();
  toggle.graphic = &check;
  std::vector<bool> values;
  toggle.onValueChanged.Add([&](bool v) { values.push_back(v); });
  // One frame lets the toggle, which starts off, hide its check mark.
  Step();
  EXPECT_FALSE(check.IsEnabled());
  ASSERT_TRUE(Press(app, "Canvas/Toggle"));
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_TRUE(check.IsEnabled());
  ASSERT_TRUE(Press(app, "Canvas/Toggle"));
  EXPECT_EQ(values, (std::vector<bool>{true, false}));

  RectTransform& b = Box("Button", 500, 500, 100, 100);
  auto& button = b.GetObject().AddComponent<Button>();
  auto* img = b.GetObject().GetComponent<Image>();
  // The tint is read after a frame so that the button has applied its state's colour.
  Step();
  EXPECT_EQ(img->tint, button.colors.normalColor);
  app.GetInput().PushPointerDown(0, {550, 550});
  Step();
  EXPECT_EQ(img->tint, button.colors.pressedColor);
  app.GetInput().PushPointerUp(0, {550, 550});
  Step();
  EXPECT_EQ(img->tint, button.colors.normalColor);
  button.SetInteractable(false);
  // The disabled tint is applied within SetInteractable; no frame passes in between.
  EXPECT_EQ(img->tint, button.colors.disabledColor);
}

}  // namespace
}  // namespace engine::ui

// UI tween shortcuts: they drive node properties on the App's clock and die
// with their node.

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_tweens.h"

namespace engine::ui {
namespace {

// The fixture gives each test a new App with one canvas, one node under it and an Image on that
// node. A test starts tweens through the shortcuts, then moves time forward with app.Step or
// app.StepFor and reads back what the tweens wrote. Tweens are looked up and killed by the address
// of the SceneObject, not of the component they drive.
class UiTweenTest : public ::testing::Test {
 protected:
  UiTweenTest() {
    canvas = &CreateCanvas(app, "Canvas");
    node = &AddNode(canvas->GetObject(), "Node");
    image = &node->GetObject().AddComponent<Image>();
  }
  App app;
  Canvas* canvas;
  RectTransform* node;
  Image* image;
};

TEST_F(UiTweenTest, ShortcutsReachTheirEndValues) {
  auto& group = node->GetObject().AddComponent<CanvasGroup>();
  TweenAnchorPos(*node, {100, -50}, 0.5f).SetEase(Ease::Linear);
  TweenSizeDelta(*node, {300, 200}, 0.5f);
  TweenScale(*node, 2, 0.5f);
  TweenRotationZ(*node, 90, 0.5f);
  TweenAlpha(*image, 0.25f, 0.5f);
  TweenAlpha(group, 0, 0.5f).SetUpdate(true);
  // 0.25 s is half of the 0.5 s duration, so the linear tween stands at 50 of 100. The others set
  // no ease here, so their halfway values are not checked.
  app.Step(0.25);
  EXPECT_NEAR(node->AnchoredPosition().x, 50, 1e-3f);
  app.StepFor(0.5);
  EXPECT_EQ(node->AnchoredPosition(), glm::vec2(100, -50));
  EXPECT_EQ(node->sizeDelta, glm::vec2(300, 200));
  EXPECT_EQ(node->GetObject().GetTransform().localScale, glm::vec3(2));
  EXPECT_NEAR(RotationZ(*node), 90, 1e-3f);
  EXPECT_FLOAT_EQ(image->color.a, 0.25f);
  EXPECT_FLOAT_EQ(group.alpha, 0);
  // Relative rotation adds to the current angle.
  TweenRotationZ(*node, -90, 0.2f).SetRelative();
  // The relative end is 90 + (-90) = 0; as an absolute target it would have been -90.
  app.StepFor(0.3);
  EXPECT_NEAR(RotationZ(*node), 0, 1e-3f);
}

TEST_F(UiTweenTest, TweensDieWithTheirNode) {
  auto& child = AddNode(node->GetObject(), "Child");
  auto& childImage = child.GetObject().AddComponent<Image>();
  auto& slider = child.GetObject().AddComponent<Slider>();
  // The range has to reach 10 first, since the slider clamps its value to maxValue.
  slider.maxValue = 10;
  Tween a = TweenAnchorPosX(*node, 500, 1);
  Tween b = TweenColor(childImage, glm::vec4(0), 1);
  Tween c = TweenValue(slider, 10, 1);
  Tween p = TweenPunchScale(child, glm::vec3(0.2f), 1);
  app.Step(0.1);
  EXPECT_TRUE(app.Tweens().IsTweening(&node->GetObject()));
  EXPECT_TRUE(app.Tweens().IsTweening(&child.GetObject()));
  // The child goes with its parent, which ends b, c and p as well as a, with 0.8 s or more still
  // to run.
  app.Destroy(node->GetObject());
  app.Step(0.1);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_FALSE(c.IsActive());
  EXPECT_FALSE(p.IsActive());
  EXPECT_EQ(app.Tweens().ActiveCount(), 0);
  app.StepFor(2);
}

TEST_F(UiTweenTest, KillingByTheNodeAndLosingOnlyTheGraphicAreSafe) {
  Tween a = TweenAnchorPosY(*node, 500, 1);
  Tween b = TweenAlpha(*image, 0, 1);
  // Two are killed although one drives the RectTransform and the other the Image: both count under
  // the node's object.
  EXPECT_EQ(app.Tweens().KillTarget(&node->GetObject()), 2);
  EXPECT_FALSE(a.IsActive());
  // The graphic goes but its node stays: its tween runs on without touching it.
  Tween c = TweenAlpha(*image, 0, 1);
  app.Destroy(*image);
  app.StepFor(1.5);
  EXPECT_FALSE(c.IsActive());
  EXPECT_EQ(node->GetObject().GetComponent<Image>(), nullptr);
}

}  // namespace
}  // namespace engine::ui

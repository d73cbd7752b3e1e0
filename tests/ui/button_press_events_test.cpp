// The hold button driven through the App's input and the UI event path.

#include <string>

#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/ui/inspect.h"
#include "tests/ui/ui_fixture.h"
#include "ui/hud/button_press_events.h"

namespace game {
namespace {

// The button fills the box from 100 to 300 on both axes, so a touch at 200,200 hits it and one at
// 600,600 misses. Each event appends a letter, D for down and U for up, so comparing one string
// checks both the number and the order of events.
class ButtonPressEventsTest : public UiFixture {
 protected:
  ButtonPressEventsTest() {
    button = &Box("Hold", 100, 100, 200, 200).GetObject().AddComponent<ButtonPressEvents>();
    button->onPointerDown.Add([this] { events += "D"; });
    button->onPointerUp.Add([this] { events += "U"; });
    Step();
  }
  engine::Input& In() { return app.GetInput(); }
  const glm::vec2 on{200, 200};
  const glm::vec2 off{600, 600};
  ButtonPressEvents* button;
  std::string events;
};

TEST_F(ButtonPressEventsTest, PressAndReleaseRaiseOneEventEach) {
  // A negative id and a larger one must behave just like 0.
  for (int pointer : {-1, 0, 3}) {
    events.clear();
    ASSERT_TRUE(engine::ui::Press(app, "Canvas/Hold", {.pointerId = pointer}));
    Step();
    EXPECT_EQ(events, "DU") << "pointer " << pointer;
    EXPECT_FALSE(button->IsHeld());
  }
}

TEST_F(ButtonPressEventsTest, ASecondFingerIsIgnoredWhileTheFirstHolds) {
  In().PushPointerDown(0, on);
  Step();
  EXPECT_EQ(button->HoldingPointer(), 0);
  // The second finger's press and release both land on the button, yet the log stays "D": only the
  // pointer that started the hold may end it.
  In().PushPointerDown(1, on);
  Step();
  In().PushPointerUp(1, on);
  Step(2);
  EXPECT_EQ(events, "D");
  In().PushPointerUp(0, on);
  Step(2);
  EXPECT_EQ(events, "DU");
  EXPECT_EQ(button->HoldingPointer(), ButtonPressEvents::NoPointer);
}

TEST_F(ButtonPressEventsTest, SlidingOnPressesAndSlidingOffReleases) {
  // The touch starts outside, so the first D can only come from sliding on.
  In().PushPointerDown(0, off);
  Step();
  In().PushPointerMove(0, on);
  Step();
  EXPECT_EQ(events, "D");
  In().PushPointerMove(0, off);
  Step();
  EXPECT_EQ(events, "DU");
  // The same touch may press again after sliding off; no new pointer down is needed.
  In().PushPointerMove(0, on);
  Step();
  EXPECT_EQ(events, "DUD");
  In().PushPointerUp(0, on);
  Step(2);
  EXPECT_EQ(events, "DUDU");
}

TEST_F(ButtonPressEventsTest, FlagsOffKeepSlidesFromPressingOrReleasing) {
  button->pressOnDragEnter = false;
  button->releaseOnExitWhileHeld = false;
  In().PushPointerDown(0, off);
  Step();
  In().PushPointerMove(0, on);
  Step();
  EXPECT_EQ(events, "");
  In().PushPointerUp(0, on);
  Step(2);
  // A direct press still counts with both flags off, and sliding off no longer ends it.
  In().PushPointerDown(0, on);
  Step();
  In().PushPointerMove(0, off);
  Step();
  EXPECT_EQ(events, "D");
  // Released off the button: the next frame notices.
  In().PushPointerUp(0, off);
  Step(2);
  EXPECT_EQ(events, "DU");
}

TEST_F(ButtonPressEventsTest, DisablingOrLosingTheTouchReleasesOnce) {
  In().PushPointerDown(0, on);
  Step();
  // The release is raised inside the call, before another frame runs.
  button->SetEnabled(false);
  EXPECT_EQ(events, "DU");
  // The finger lifts after the hold has already ended, and this must not add a second U.
  In().PushPointerUp(0, on);
  Step(2);
  button->SetEnabled(true);
  EXPECT_EQ(events, "DU");

  In().PushPointerDown(2, on);
  Step();
  // The touch is lost without any pointer-up event, and the hold still has to end. The log
  // continues from "DU", hence "DUDU".
  In().ReleaseAll();
  Step(2);
  EXPECT_EQ(events, "DUDU");
  EXPECT_FALSE(button->IsHeld());
}

}  // namespace
}  // namespace game

// Pooled toasts: the pool's growth and return, colours, re-use from any state,
// the timeline, and the room's notification hook.

#include <gtest/gtest.h>

#include "engine/debug_keys.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/inspect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"
#include "ui/hud/peer_notification_item.h"
#include "ui/hud/peer_notification_manager.h"
#include "ui/hud/peer_notification_tester.h"

namespace game {
namespace {

// Shows toasts through the notification manager and checks where each item object is at every
// stage. A shown toast moves from the front of the pool to the back of activeItems, plays its
// timeline, and then returns to the pool inactive. The same objects are reused, so several tests
// spoil or resize one and bring it round again to see that showing it resets everything. Time
// advances only through Step and StepSeconds, which lets a test check the starting state before
// any frame has run.
class PeerNotificationTest : public UiFixture {
 protected:
  PeerNotificationTest() : manager(PeerNotificationManager::Create(*canvas)) { Step(); }
  float X(PeerNotificationItem* item) { return item->visualRoot->AnchoredPosition().x; }
  PeerNotificationManager& manager;
};

TEST_F(PeerNotificationTest, SixAtOnceGrowThePoolAndAllReturn) {
  ASSERT_EQ(manager.pool.size(), 5u);
  EXPECT_EQ(manager.holder->GetObject().Children().size(), 5u);
  // The pool holds five, so the sixth toast has to be created on demand. A char plus a std::string
  // concatenates, giving "n0" to "n5".
  for (int i = 0; i < 6; ++i)
    manager.ShowNotification('n' + std::to_string(i), NotificationBgColor::Blue);
  EXPECT_TRUE(manager.pool.empty());
  ASSERT_EQ(manager.activeItems.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    PeerNotificationItem* item = manager.activeItems[i];
    EXPECT_EQ(item->messageText->text, 'n' + std::to_string(i));
    EXPECT_TRUE(item->GetObject().ActiveInHierarchy());
    // Stacked in the order shown.
    if (i > 0) {
      EXPECT_GT(item->GetObject().GetComponent<engine::ui::RectTransform>()->GetSiblingIndex(),
                manager.activeItems[i - 1]
                    ->GetObject()
                    .GetComponent<engine::ui::RectTransform>()
                    ->GetSiblingIndex());
    }
  }
  // Just past the 2.96 s timeline, so all six have ended. The extra toast is kept, which leaves
  // the pool at six rather than five.
  StepSeconds(3.1);
  EXPECT_TRUE(manager.activeItems.empty());
  ASSERT_EQ(manager.pool.size(), 6u);
  for (PeerNotificationItem* item : manager.pool) {
    EXPECT_FALSE(item->GetObject().ActiveSelf());
    EXPECT_EQ(item->GetObject().Parent(), &manager.holder->GetObject());
  }
}

TEST_F(PeerNotificationTest, EachColourValueTintsTheBackground) {
  const struct {
    int value;
    glm::vec4 expected;
  } cases[] = {{0, manager.darkColor}, {1, manager.greenColor},  {2, manager.redColor},
               {3, manager.blueColor}, {4, manager.yellowColor}, {5, manager.purpleColor},
               {6, manager.darkColor}, {-1, manager.darkColor}};
  // No time passes between the cases, so the toasts pile up and back() is the newest. The values 6
  // and -1 lie outside the palette and fall back to the dark colour.
  for (const auto& c : cases) {
    manager.ShowNotification("x", static_cast<NotificationBgColor>(c.value));
    EXPECT_EQ(manager.activeItems.back()->background->color, c.expected) << "value " << c.value;
  }
}

TEST_F(PeerNotificationTest, FollowsTheTimelineAndReusedToastsRestartFromTheSlidOutState) {
  manager.ShowNotification("hello", NotificationBgColor::Green);
  PeerNotificationItem* item = manager.activeItems.front();
  // Checked before any step: showing a toast must itself make it transparent and move it to x =
  // -80, or it would flash in its old place.
  EXPECT_EQ(item->canvasGroup->alpha, 0.0f);
  EXPECT_FLOAT_EQ(X(item), -80.0f);
  StepSeconds(0.5);
  EXPECT_FLOAT_EQ(item->canvasGroup->alpha, 1.0f);
  EXPECT_NEAR(X(item), 0.0f, 1e-4);
  StepSeconds(2.3);  // 2.8 s: fading out
  EXPECT_EQ(manager.activeItems.size(), 1u);
  EXPECT_LT(item->canvasGroup->alpha, 1.0f);
  // 0.5 + 2.3 + 0.3 = 3.1 s in total. The toast ends at x = -28, not at its starting -80, so reuse
  // cannot rely on where the last run stopped.
  StepSeconds(0.3);  // past 2.96 s
  EXPECT_TRUE(manager.activeItems.empty());
  EXPECT_NEAR(X(item), -28.0f, 1e-3);

  // Left in some odd state, then taken again from the pool's back.
  item->canvasGroup->alpha = 0.7f;
  item->visualRoot->SetAnchoredPosition({50, 0});
  // Rotates the pool until this toast is at the front, where ShowNotification takes its next one.
  // The loop ends because the toast is back in the pool.
  while (manager.pool.front() != item) {
    manager.pool.push_back(manager.pool.front());
    manager.pool.pop_front();
  }
  manager.ShowNotification("again", NotificationBgColor::Red);
  ASSERT_EQ(manager.activeItems.front(), item);
  EXPECT_EQ(item->canvasGroup->alpha, 0.0f);
  EXPECT_FLOAT_EQ(X(item), -80.0f);
  EXPECT_EQ(item->messageText->text, "again");
  EXPECT_EQ(item->background->color, manager.redColor);
}

TEST_F(PeerNotificationTest, EachToastIsAsTallAsItsMessageAndTheReuseShrinksIt) {
  const std::string longMessage =
      "A very long notice that cannot fit on one line of the toast, so it wraps over lines";
  PeerNotificationItem* last = nullptr;
  // The order matters: the third message is short again and uses the toast that the long one
  // stretched, so its height must come back to 72.
  for (const std::string& message : {std::string("short"), longMessage, std::string("again")}) {
    SCOPED_TRACE(message);
    // Each toast after the first is the one shown before, from the pool.
    while (last && manager.pool.front() != last) {
      manager.pool.push_back(manager.pool.front());
      manager.pool.pop_front();
    }
    manager.ShowNotification(message, NotificationBgColor::Dark);
    PeerNotificationItem* item = manager.activeItems.back();
    if (last) {
      EXPECT_EQ(item, last);
    }
    last = item;
    Step();
    engine::ui::Text& text = *item->messageText;
    const float box = engine::ui::RectOf(item->GetObject())->GetRect().height;
    const bool wraps = message == longMessage;
    EXPECT_GT(text.Layout().lines.size(), wraps ? 1u : 0u);
    EXPECT_LE(text.PreferredHeight(), text.GetRectTransform()->GetRect().height + 0.5f)
        << "the lines spill out of the box";
    if (wraps) {
      EXPECT_GT(box, 72);
    } else {
      EXPECT_EQ(box, 72);
    }
    // Lets the toast return to the pool; without this the rotation in the next pass would look for
    // it forever.
    StepSeconds(3.1);
  }
}

TEST_F(PeerNotificationTest, IsTheRoomHookAndASecondManagerRemovesItself) {
  EXPECT_EQ(ScreenHook<IPeerNotifications>(), &manager);
  EXPECT_EQ(PeerNotificationManager::I(), &manager);
  auto& second = engine::ui::AddNode(canvas->GetObject(), "Second");
  second.GetObject().AddComponent<PeerNotificationManager>();
  // The extra manager needs frames to run before its node is gone. The first one must remain both
  // the singleton and the hook.
  Step(2);
  EXPECT_EQ(engine::ui::FindNode(app, "Canvas/Second"), nullptr);
  EXPECT_EQ(PeerNotificationManager::I(), &manager);
  ScreenHook<IPeerNotifications>()->ShowNotification("joined", NotificationBgColor::Green);
  EXPECT_EQ(manager.activeItems.size(), 1u);
}

TEST_F(PeerNotificationTest, TesterKeysShowTheirNoticesInDebugBuilds) {
  app.CreateObject("Tester").AddComponent<PeerNotificationTester>();
  Step();
  app.GetInput().PushKeyDown(engine::Key::Num2);
  Step();
  // Without debug keys the press must do nothing, and there is no more to check.
  if (!engine::kDebugKeys) {
    EXPECT_TRUE(manager.activeItems.empty());
    return;
  }
  ASSERT_EQ(manager.activeItems.size(), 1u);
  EXPECT_EQ(manager.activeItems[0]->messageText->text, "player04 left the room");
  EXPECT_EQ(manager.activeItems[0]->background->color, manager.redColor);
  app.GetInput().PushKeyUp(engine::Key::Num2);
  // B stays down for the whole 1.2 s and adds eight toasts. The one from Num2 is still inside its
  // 2.96 s, hence 1 + 8 = 9.
  app.GetInput().PushKeyDown(engine::Key::B);
  StepSeconds(1.2);
  EXPECT_EQ(manager.activeItems.size(), 9u);
}

}  // namespace
}  // namespace game

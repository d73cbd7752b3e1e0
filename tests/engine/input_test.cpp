/*
 * Feeds raw key, pointer and text events to Input and checks what a frame sees of them. The Push
 * calls only queue events; BeginFrame, or a step of the App, applies them, and the getters then
 * describe that frame. Presses, releases and text last for one frame, so the order of pushes and
 * frames in each test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/input.h"

namespace {

using engine::Input;
using engine::Key;
using engine::PointerPhase;

// Lets one comparison check all three flags, so a wrong edge shows up together with the held
// state.
struct KeyState {
  bool held, down, up;
  bool operator==(const KeyState&) const = default;
};

KeyState StateOf(const Input& in, Key k) {
  return {in.GetKey(k), in.GetKeyDown(k), in.GetKeyUp(k)};
}

TEST(InputTest, KeyEdgesLastOneFrame) {
  Input in;
  in.PushKeyDown(Key::Space);
  EXPECT_EQ(StateOf(in, Key::Space), (KeyState{false, false, false}));  // queued until the frame
  in.BeginFrame();
  EXPECT_EQ(StateOf(in, Key::Space), (KeyState{true, true, false}));
  in.PushKeyDown(Key::Space);  // key repeat: no new edge
  in.BeginFrame();
  EXPECT_EQ(StateOf(in, Key::Space), (KeyState{true, false, false}));
  in.PushKeyUp(Key::Space);
  in.BeginFrame();
  EXPECT_EQ(StateOf(in, Key::Space), (KeyState{false, false, true}));
  in.BeginFrame();
  EXPECT_EQ(StateOf(in, Key::Space), (KeyState{false, false, false}));
  in.PushKeyUp(Key::N);  // release without press: ignored
  in.BeginFrame();
  EXPECT_FALSE(in.GetKeyUp(Key::N));
}

TEST(InputTest, PressAndReleaseInOneFrameAreSplit) {
  Input in;
  in.PushKeyDown(Key::A);
  // Applying both events in one frame would hide the press from code that asks once per frame
  // whether the key is held. The release therefore waits for the next frame.
  in.PushKeyUp(Key::A);
  in.PushKeyDown(Key::B);  // behind the split: waits too, keeping order
  in.BeginFrame();
  EXPECT_EQ(StateOf(in, Key::A), (KeyState{true, true, false}));
  EXPECT_FALSE(in.GetKey(Key::B));
  in.BeginFrame();
  EXPECT_EQ(StateOf(in, Key::A), (KeyState{false, false, true}));
  EXPECT_TRUE(in.GetKeyDown(Key::B));

  // Pointers are split in the same way. An ended pointer is still listed for its last frame, with
  // the delta of the release (12 - 10 = 2), and is gone in the one after.
  in.PushPointerDown(3, {10, 10});
  in.PushPointerUp(3, {12, 10});
  in.BeginFrame();
  ASSERT_NE(in.PointerById(3), nullptr);
  EXPECT_EQ(in.PointerById(3)->phase, PointerPhase::Began);
  in.BeginFrame();
  EXPECT_EQ(in.PointerById(3)->phase, PointerPhase::Ended);
  EXPECT_EQ(in.PointerById(3)->delta, glm::vec2(2, 0));
  in.BeginFrame();
  EXPECT_EQ(in.PointerById(3), nullptr);
}

TEST(InputTest, PointerPhasesAndDeltas) {
  Input in;
  in.PushPointerDown(0, {100, 200});
  in.BeginFrame();
  ASSERT_EQ(in.Pointers().size(), 1u);
  EXPECT_EQ(in.Pointers()[0].phase, PointerPhase::Began);
  EXPECT_EQ(in.Pointers()[0].delta, glm::vec2(0));

  in.BeginFrame();
  EXPECT_EQ(in.Pointers()[0].phase, PointerPhase::Stationary);

  // From (100, 200) to (115, 190) over two moves gives the delta (15, -10), measured from the
  // previous frame.
  in.PushPointerMove(0, {110, 200});
  in.PushPointerMove(0, {115, 190});  // moves in one frame add up
  in.PushPointerDown(1, {5, 5});
  in.BeginFrame();
  EXPECT_EQ(in.Pointers()[0].phase, PointerPhase::Moved);
  EXPECT_EQ(in.Pointers()[0].delta, glm::vec2(15, -10));
  EXPECT_EQ(in.Pointers()[0].position, glm::vec2(115, 190));
  EXPECT_EQ(in.Pointers()[1].id, 1);  // press order

  // The pointer stays readable as Ended for one frame. After that the second pointer moves up to
  // index 0.
  in.PushPointerUp(0, {115, 190});
  in.PushPointerMove(7, {1, 1});  // unknown pointer: ignored
  in.BeginFrame();
  EXPECT_EQ(in.PointerById(0)->phase, PointerPhase::Ended);
  EXPECT_EQ(in.PointerById(7), nullptr);
  in.BeginFrame();
  ASSERT_EQ(in.Pointers().size(), 1u);
  EXPECT_EQ(in.Pointers()[0].id, 1);
}

TEST(InputTest, MouseIsANegativePointer) {
  Input in;
  in.PushPointerMove(Input::kMouseLeft, {40, 50});  // hover: not a pointer, but the position
  in.BeginFrame();
  EXPECT_TRUE(in.Pointers().empty());
  EXPECT_EQ(in.MousePosition(), glm::vec2(40, 50));

  in.PushPointerDown(Input::kMouseLeft, {41, 50});
  in.PushPointerDown(2, {0, 0});
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_FALSE(in.GetMouseButton(1));
  // A button number that does not exist reads as not pressed.
  EXPECT_FALSE(in.GetMouseButton(-5));
  // Touches leaves out the mouse, while Pointers lists both.
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].id, 2);
  EXPECT_EQ(in.Pointers().size(), 2u);

  in.PushPointerUp(Input::kMouseLeft, {60, 50});
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_EQ(in.MousePosition(), glm::vec2(60, 50));
}

TEST(InputTest, TextAndBackButton) {
  engine::App app;
  Input& in = app.GetInput();
  // Texts pushed before the same frame are joined in order.
  in.PushText("Ha");
  in.PushText("z\xC4\xB1r");  // "Hazır"
  // Back also acts as a short press of Escape: down in this frame and up in the next, with no
  // release pushed.
  in.PushBack();
  app.Step(1.0 / 60);
  EXPECT_EQ(in.TextThisFrame(), "Haz\xC4\xB1r");
  EXPECT_TRUE(in.BackPressed());
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));
  app.Step(1.0 / 60);
  EXPECT_EQ(in.TextThisFrame(), "");
  EXPECT_FALSE(in.BackPressed());
  EXPECT_TRUE(in.GetKeyUp(Key::Escape));
}

TEST(InputTest, BadEventsAreRefused) {
  engine::App app;
  Input& in = app.GetInput();
  const std::string badText[] = {
      "\xC0\x80",          // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "ok\xE2\x82",        // cut short
      "\x80",              // stray continuation
  };
  // Each text is refused as a whole, so the valid "ok" in front of the cut sequence does not get
  // through either.
  for (const auto& t : badText) in.PushText(t);
  in.PushPointerDown(0, {NAN, 1});
  // Pointer 0 was never pressed, as its press was refused, yet this move is still reported as not
  // finite.
  in.PushPointerMove(0, {1, INFINITY});
  in.PushKeyDown(static_cast<Key>(999));
  in.PushKeyDown(static_cast<Key>(-1));
  app.Step(1.0 / 60);
  EXPECT_EQ(in.TextThisFrame(), "");
  EXPECT_TRUE(in.Pointers().empty());
  EXPECT_FALSE(in.GetKey(static_cast<Key>(999)));
  // One message for each entry of badText.
  EXPECT_EQ(app.GetLog().Count("not valid UTF-8"), 5u);
  EXPECT_EQ(app.GetLog().Count("not finite"), 2u);
  EXPECT_EQ(app.GetLog().Count("unknown key"), 2u);
}

TEST(InputTest, ReleaseAllLetsEverythingGo) {
  Input in;
  in.PushKeyDown(Key::Left);
  in.PushPointerDown(4, {1, 2});
  in.BeginFrame();
  // Held keys and pointers are not just erased: the next frame shows them as released and ended,
  // so code waiting for a release still sees it.
  in.ReleaseAll();
  in.BeginFrame();
  EXPECT_TRUE(in.GetKeyUp(Key::Left));
  EXPECT_EQ(in.PointerById(4)->phase, PointerPhase::Ended);
  in.BeginFrame();
  EXPECT_TRUE(in.Pointers().empty());
  EXPECT_FALSE(in.GetKey(Key::Left));
}

}  // namespace

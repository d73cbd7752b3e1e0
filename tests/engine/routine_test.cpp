/*
 * Checks coroutines that run on a component and are resumed by the app's frames. StartRoutine runs
 * a routine up to its first wait, and from then on it moves only inside Step, so the tests advance
 * time by hand and compare what was recorded after each step. The waits cover frames, scaled and
 * real seconds, conditions, physics steps, the end of a frame, child routines and tasks. Routines
 * keep references to the test's locals or to the recorder, which must therefore outlive them.
 * Other tests end routines early and check that their frames are released.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/task.h"

namespace {

using engine::App;
using engine::Routine;

// Owns the routines and also the list they write to, so the list lives as long as its owner.
struct Recorder : engine::Component {
  std::vector<std::string> events;
};

// A local of this type inside a coroutine is destroyed with the coroutine's frame, even when that
// is suspended halfway. The flag therefore tells when the frame was released, and it must outlive
// the guard.
struct Guard {
  explicit Guard(bool& flag) : flag_(flag) {}
  ~Guard() { flag_ = true; }
  bool& flag_;
};

// Marks each stage with the frame number, so a test can tell which step resumed it.
Routine Steps(App& app, std::vector<std::string>& out) {
  out.push_back("start@" + std::to_string(app.GetTime().frameCount));
  co_await engine::NextFrame();
  out.push_back("next@" + std::to_string(app.GetTime().frameCount));
  co_await engine::WaitSeconds(0.5);
  out.push_back("half@" + std::to_string(app.GetTime().frameCount));
}

class RoutineTest : public ::testing::Test {
 protected:
  App app;
  // The initializer uses app, so app has to be declared before it.
  Recorder* rec = &app.CreateObject("r").AddComponent<Recorder>();
};

TEST_F(RoutineTest, StartsAtOnceAndResumesOnItsWaits) {
  rec->StartRoutine(Steps(app, rec->events));
  ASSERT_EQ(rec->events.size(), 1u);  // ran to its first wait already
  EXPECT_EQ(rec->events[0], "start@0");
  app.Step(0.1);
  EXPECT_EQ(rec->events.back(), "next@1");
  app.Step(0.1);  // t = 0.2
  app.Step(0.1);
  app.Step(0.1);
  app.Step(0.1);  // t = 0.5: not yet 0.5 after the wait began at 0.1
  EXPECT_EQ(rec->events.size(), 2u);
  app.Step(0.1);  // t = 0.6
  // One step to the first wait's end, four that are too short and one more make frame 6.
  EXPECT_EQ(rec->events.back(), "half@6");
}

TEST_F(RoutineTest, ScaledAndRealWaitsFollowTheirClocks) {
  // A scale of 0 stops the scaled clock altogether. The real clock follows the unscaled length of
  // the steps, so 1.5 seconds in steps of 0.1 get past its wait without the test having to sleep.
  app.GetTime().timeScale = 0;
  bool scaled = false, real = false;
  auto waitScaled = [](bool& f) -> Routine {
    co_await engine::WaitSeconds(1);
    f = true;
  };
  auto waitReal = [](bool& f) -> Routine {
    co_await engine::WaitRealSeconds(1);
    f = true;
  };
  rec->StartRoutine(waitScaled(scaled));
  rec->StartRoutine(waitReal(real));
  app.StepFor(1.5, 0.1);
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(real);
}

TEST_F(RoutineTest, StoppingOrDestroyingTheOwnerReleasesTheFrame) {
  bool released1 = false, released2 = false;
  auto holder = [](bool& flag) -> Routine {
    Guard g(flag);
    co_await engine::WaitSeconds(100);
  };
  auto h = rec->StartRoutine(holder(released1));
  EXPECT_TRUE(rec->IsRoutineRunning(h));
  // The frame goes during the call itself: the flag is checked with no step in between.
  rec->StopRoutine(h);
  EXPECT_TRUE(released1);

  rec->StartRoutine(holder(released2));
  // This destroys the recorder too, so rec must not be used after it.
  app.Destroy(rec->GetObject());  // outside a frame: at once
  EXPECT_TRUE(released2);
}

TEST_F(RoutineTest, AwaitsChildRoutinesAndTasks) {
  engine::TaskSource<int> source;
  std::vector<std::string>& out = rec->events;
  auto child = [](std::vector<std::string>& o) -> Routine {
    co_await engine::NextFrame();
    o.push_back("child done");
  };
  auto parent = [&](engine::Task<int> task) -> Routine {
    co_await child(out);
    out.push_back("after child");
    auto done = co_await task;
    out.push_back("task " + std::to_string(done.Result()));
  };
  // The parent runs straight into the child, which stops at its NextFrame, so nothing is recorded
  // yet.
  rec->StartRoutine(parent(source.GetTask()));
  EXPECT_TRUE(out.empty());
  app.Step(0.016);
  // The child's end resumes the parent within the same step, at no cost of an extra frame.
  EXPECT_EQ(out, (std::vector<std::string>{"child done", "after child"}));
  // The task is still pending, so this frame leaves the parent waiting.
  app.Step(0.016);
  source.SetResult(7);
  app.Step(0.016);
  EXPECT_EQ(out.back(), "task 7");
}

TEST_F(RoutineTest, RoutineMayStopItselfAndWaitUntilChecksFromNextFrame) {
  int counter = 0;
  // The handle is known only once StartRoutine returns. The loop waits a frame before it reads
  // self, so it is set by then.
  engine::RoutineHandle self = 0;
  auto looping = [&]() -> Routine {
    for (;;) {
      co_await engine::NextFrame();
      if (++counter == 3) rec->StopRoutine(self);
    }
  };
  self = rec->StartRoutine(looping());
  app.StepFor(10 * 0.016, 0.016);
  // Ten frames pass but the count stays at 3: after stopping itself the routine runs on to its
  // next wait and is not resumed.
  EXPECT_EQ(counter, 3);

  bool flag = true, resumed = false;
  auto waiter = [&]() -> Routine {
    // The condition is true from the start, yet the routine still waits for the next frame.
    co_await engine::WaitUntil([&] { return flag; });
    resumed = true;
  };
  rec->StartRoutine(waiter());
  EXPECT_FALSE(resumed);
  app.Step(0.016);
  EXPECT_TRUE(resumed);
}

TEST_F(RoutineTest, EndOfFrameAndPhysicsStepWaits) {
  static std::vector<std::string> order;  // outlives the fixture's app
  order.clear();
  struct Lateness : engine::Component {
    std::vector<std::string>* order;
    void LateUpdate() override { order->push_back("late"); }
  };
  app.CreateObject("l").AddComponent<Lateness>().order = &order;
  auto eof = [&]() -> Routine {
    co_await engine::WaitEndOfFrame();
    order.push_back("end of frame");
  };
  auto phys = [&]() -> Routine {
    co_await engine::WaitPhysicsStep();
    order.push_back("physics");
  };
  app.Step(0.001);  // no fixed step in this frame
  // Drops the "late" left by the first step, so only the next frame is compared.
  order.clear();
  rec->StartRoutine(eof());
  // The end-of-frame routine is started first and still comes last: the point in the frame
  // decides, not the order of starting.
  rec->StartRoutine(phys());
  app.Step(1.0 / 60);
  EXPECT_EQ(order, (std::vector<std::string>{"physics", "late", "end of frame"}));
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutines) {
  bool released = false;
  auto holder = [](bool& flag) -> Routine {
    Guard g(flag);
    co_await engine::WaitSeconds(100);
  };
  rec->StartRoutine(holder(released));
  // No step follows, so deactivating must release the frame at once.
  rec->GetObject().SetActive(false);
  EXPECT_TRUE(released);
}

TEST_F(RoutineTest, ARoutineRunsHoweverTheRoutinesBeforeItEnded) {
  // Every other owner's routines have ended, in each of the ways they can: the next routine
  // started anywhere still resumes on its waits.
  auto forever = []() -> Routine { co_await engine::WaitSeconds(100); };
  auto once = []() -> Routine { co_await engine::NextFrame(); };
  struct Case {
    const char* how;
    std::function<void(Recorder&)> end;
  };
  const Case cases[] = {
      {"stopped", [](Recorder& r) { r.StopAllRoutines(); }},
      {"finished",
       [&](Recorder& r) {
         // The short routine finishes in this step while the long one goes on waiting beside it.
         r.StartRoutine(once());
         app.Step(0.016);
       }},
      {"owner destroyed", [&](Recorder& r) { app.Destroy(r); }},
      {"owner's object deactivated", [](Recorder& r) { r.GetObject().SetActive(false); }},
  };
  for (const Case& c : cases) {
    Recorder& other = app.CreateObject(c.how).AddComponent<Recorder>();
    other.StartRoutine(forever());
    c.end(other);
    Recorder& next = app.CreateObject("next").AddComponent<Recorder>();
    next.StartRoutine(Steps(app, next.events));
    app.Step(0.016);
    // The two events are the start and the one after NextFrame, which a routine that was never
    // resumed would lack.
    EXPECT_EQ(next.events.size(), 2u) << c.how;
    // Takes away the routine still in its half-second wait, so it does not carry over into the
    // next case.
    app.Destroy(next.GetObject());
  }
}

}  // namespace

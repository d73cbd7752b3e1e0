/*
 * Advances coroutines phase by phase and builds the waits they suspend on. A wait stores a
 * predicate and a phase in the promise; Advance tests them and resumes the routine once both
 * agree.
 */
#include "engine/routine.h"

#include <exception>
#include <string>

#include "engine/app.h"
#include "engine/log.h"

namespace engine {

// Logs the error and lets the coroutine end, so it counts as done and a parent awaiting it carries
// on.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    LogError(std::string("Routine failed: ") + e.what());
  } catch (...) {
    LogError("Routine failed with an unknown exception");
  }
}

bool Routine::Advance(WaitPhase phase) {
  if (Done()) return true;
  auto& p = handle_.promise();
  // While a child runs, only the child is advanced; when it finishes, the parent resumes in the
  // same call.
  if (p.child) {
    Routine child(p.child);
    bool childDone = child.Advance(phase);
    child.handle_ = {};  // not ours: the awaiting expression owns it
    if (!childDone) return false;
    p.child = {};
    handle_.resume();
    return Done();
  }
  if (!p.ready || p.phase != phase) return false;
  if (!p.ready()) return false;
  // Cleared before resuming, because the resumed code may store its next wait here.
  p.ready = nullptr;
  handle_.resume();
  return Done();
}

// Every wait lasts at least until the next frame.
WaitFor WaitSeconds(double seconds) {
  App& app = App::Current();
  double until = app.GetTime().time + seconds;
  int64_t frame = app.GetTime().frameCount;
  return WaitFor{[&app, until, frame] {
    return app.GetTime().frameCount > frame && app.GetTime().time >= until;
  }};
}

WaitFor WaitRealSeconds(double seconds) {
  App& app = App::Current();
  double until = app.GetTime().realtimeSinceStartup + seconds;
  int64_t frame = app.GetTime().frameCount;
  return WaitFor{[&app, until, frame] {
    return app.GetTime().frameCount > frame && app.GetTime().realtimeSinceStartup >= until;
  }};
}

WaitFor NextFrame() {
  App& app = App::Current();
  int64_t frame = app.GetTime().frameCount;
  return WaitFor{[&app, frame] { return app.GetTime().frameCount > frame; }};
}

WaitFor WaitUntilFunction(std::function<bool()> pred) {
  App& app = App::Current();
  int64_t frame = app.GetTime().frameCount;
  return WaitFor{
      [&app, frame, pred = std::move(pred)] { return app.GetTime().frameCount > frame && pred(); }};
}

WaitFor WaitEndOfFrame() {
  // Needs no frame check: reaching the phase is the whole condition.
  return WaitFor{[] { return true; }, WaitPhase::EndOfFrame};
}

WaitFor WaitPhysicsStep() {
  return WaitFor{[] { return true; }, WaitPhase::PhysicsStep};
}

}  // namespace engine

// Saws on every path kind, wrap mode and speed mode, stepped frame by frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/spline.h"
#include "engine/transform.h"
#include "games/trap_platformer/saw.h"

namespace {

namespace zz = game::ZivuZazarave;
using zz::SawMovementType;
using zz::SawSpeedMode;
using zz::SawWrapMode;

constexpr float kDt = 1.0f / 60;

struct SawRig {
  engine::App app;
  zz::Saw* saw = nullptr;
  int started = 0, ends = 0, stopped = 0;

  // A saw at the origin on a path: straight 4 along x; waypoints (0,0) (4,0) (4,3); a spline
  // through (0,0) (2,0) (4,0). Both speed modes take 2 s for a straight pass.
  SawRig(SawMovementType kind, SawWrapMode wrap, SawSpeedMode mode, bool waitForTrigger = false,
         bool stopOnEnd = false) {
    engine::App::Scope scope(app);
    auto& o = app.CreateObject("Saw");
    saw = &o.AddComponent<zz::Saw>();
    saw->movementType = kind;
    saw->wrapMode = wrap;
    saw->speedMode = mode;
    saw->moveSpeed = 2;
    saw->moveDuration = 2;
    saw->moveDistance = 4;
    saw->waitForTrigger = waitForTrigger;
    saw->stopOnEndReached = stopOnEnd;
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(4, 0, 0), glm::vec3(4, 3, 0)}) {
      auto& w = app.CreateObject("Waypoint");
      w.GetTransform().SetPosition(p);
      saw->waypoints.push_back(&w.GetTransform());
    }
    auto& s = app.CreateObject("Spline").AddComponent<engine::SplineComputer>();
    s.spline.SetPoints({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    saw->splineComputer = &s;
    auto& visual = o.CreateChild("Visual");
    saw->sawVisual = &visual.GetTransform();
    saw->OnMovementStarted.Add([this] { ++started; });
    saw->OnMovementEndReached.Add([this] {
      ++ends;
      // The end comes before the stop.
      EXPECT_EQ(stopped, 0);
    });
    saw->OnMovementStopped.Add([this] { ++stopped; });
    app.Step(kDt);  // starts the saw (it moves only in the Game phase, stepped by hand below)
  }

  void Run(float seconds) {
    engine::App::Scope scope(app);
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) saw->Step(kDt);
  }
  glm::vec3 At() const { return saw->GetTransform().Position(); }
};

const char* Name(SawMovementType k) {
  return k == SawMovementType::Linear      ? "linear"
         : k == SawMovementType::Waypoints ? "waypoints"
                                           : "spline";
}

TEST(SawTest, EveryPathKindWrapAndSpeedMode) {
  struct Case {
    SawMovementType kind;
    SawWrapMode wrap;
    SawSpeedMode mode;
    float seconds;
    glm::vec3 at;
    int ends;
    bool forward;
  };
  using K = SawMovementType;
  using W = SawWrapMode;
  using M = SawSpeedMode;
  const Case cases[] = {
      // Straight, 2 s a pass: back from the end, or round again from the start.
      {K::Linear, W::PingPong, M::Speed, 2.5f, {3, 0, 0}, 1, false},
      {K::Linear, W::PingPong, M::Duration, 2.5f, {3, 0, 0}, 1, false},
      {K::Linear, W::Loop, M::Speed, 2.5f, {1, 0, 0}, 1, true},
      {K::Linear, W::Loop, M::Duration, 2.5f, {1, 0, 0}, 1, true},
      {K::Linear, W::PingPong, M::Speed, 4.5f, {1, 0, 0}, 2, true},
      // Waypoints by speed: 2 s to (4,0), 1.5 s to (4,3); round is 12 units, 6 s.
      {K::Waypoints, W::PingPong, M::Speed, 4.5f, {4, 1, 0}, 1, false},
      {K::Waypoints, W::Loop, M::Speed, 3.5f + 1.25f, {2, 1.5f, 0}, 0, true},
      {K::Waypoints, W::Loop, M::Speed, 7, {2, 0, 0}, 1, true},
      // Waypoints by duration, 2 s for the whole path (7 units, or 12 round).
      {K::Waypoints, W::PingPong, M::Duration, 2.5f, {4, 1.25f, 0}, 1, false},
      {K::Waypoints, W::Loop, M::Duration, 2.5f, {3, 0, 0}, 1, true},
      {K::Waypoints, W::Loop, M::Duration, 1.75f, {1.2f, 0.9f, 0}, 0, true},
      // A straight spline of 4 units.
      {K::Spline, W::PingPong, M::Speed, 2.5f, {3, 0, 0}, 1, false},
      {K::Spline, W::PingPong, M::Duration, 2.5f, {3, 0, 0}, 1, false},
      {K::Spline, W::Loop, M::Speed, 2.5f, {1, 0, 0}, 1, true},
      {K::Spline, W::Loop, M::Duration, 2.5f, {1, 0, 0}, 1, true},
      {K::Spline, W::PingPong, M::Speed, 4.5f, {1, 0, 0}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.kind)) + (c.wrap == W::Loop ? " loop" : " pingpong") +
                 (c.mode == M::Duration ? " duration " : " speed ") + std::to_string(c.seconds));
    SawRig rig(c.kind, c.wrap, c.mode);
    EXPECT_EQ(rig.started, 1);
    rig.Run(c.seconds);
    EXPECT_NEAR(glm::length(rig.At() - c.at), 0, 0.12f) << rig.At().x << ", " << rig.At().y;
    EXPECT_EQ(rig.ends, c.ends);
    EXPECT_EQ(rig.saw->MovingForward(), c.forward);
    EXPECT_EQ(rig.stopped, 0);
  }
}

TEST(SawTest, StopsAtTheFirstEndWhenAskedAndWaitsForItsTrigger) {
  for (SawMovementType kind :
       {SawMovementType::Linear, SawMovementType::Waypoints, SawMovementType::Spline}) {
    SCOPED_TRACE(Name(kind));
    SawRig rig(kind, SawWrapMode::PingPong, SawSpeedMode::Speed, true, true);
    EXPECT_EQ(rig.started, 0);
    rig.Run(1);
    EXPECT_NEAR(glm::length(rig.At()), 0, 1e-4f) << "moved before its trigger";
    {
      engine::App::Scope scope(rig.app);
      rig.saw->StartMovement();
    }
    EXPECT_EQ(rig.started, 1);
    rig.Run(5);
    EXPECT_EQ(rig.ends, 1);
    EXPECT_EQ(rig.stopped, 1);
    EXPECT_FALSE(rig.saw->IsMoving());
    const glm::vec3 end =
        kind == SawMovementType::Waypoints ? glm::vec3(4, 3, 0) : glm::vec3(4, 0, 0);
    EXPECT_NEAR(glm::length(rig.At() - end), 0, 0.05f);
    // A stop keeps the place; the visual spins on.
    const glm::quat spin = rig.saw->sawVisual->localRotation;
    rig.Run(0.25f);
    EXPECT_NEAR(glm::length(rig.At() - end), 0, 1e-4f);
    EXPECT_GT(
        glm::length(
            glm::vec4(spin.x, spin.y, spin.z, spin.w) -
            glm::vec4(rig.saw->sawVisual->localRotation.x, rig.saw->sawVisual->localRotation.y,
                      rig.saw->sawVisual->localRotation.z, rig.saw->sawVisual->localRotation.w)),
        0.01f);
  }
}

TEST(SawTest, AWaypointSawGoesFromWhereItStandsUntilStartedOnItsPath) {
  SawRig rig(SawMovementType::Waypoints, SawWrapMode::PingPong, SawSpeedMode::Speed);
  engine::App::Scope scope(rig.app);
  // Placed off the path: it heads straight for waypoint 1.
  rig.saw->GetTransform().SetPosition({0, 2, 0});
  rig.Run(0.5f);
  const glm::vec3 toward = glm::normalize(glm::vec3(4, -2, 0));
  EXPECT_NEAR(glm::length(rig.At() - (glm::vec3(0, 2, 0) + toward * 1.0f)), 0, 0.05f);
  // StartMovement puts it on waypoint 0 first.
  rig.saw->StartMovement();
  EXPECT_NEAR(glm::length(rig.At()), 0, 1e-4f);
  EXPECT_EQ(rig.saw->CurrentWaypointIndex(), 0);
}

}  // namespace

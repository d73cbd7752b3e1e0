/*
 * Moves a saw along a straight line, a list of waypoints or a spline, and spins its visual. Each
 * frame of the Game phase measures how far something else carried the saw, advances the chosen
 * path, then turns the blade. Paths run either at a speed or over a fixed duration, and at an end
 * they turn back, start over or stop. Progress, direction and waypoint index are shared by the
 * path kinds, so a restart resets them together and listeners are told of starts, stops and ends.
 */
#include "games/trap_platformer/saw.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/spline.h"
#include "engine/transform.h"

namespace game::ZivuZazarave {

namespace {

constexpr float kArrived = 0.01f;

// Lands exactly on the goal when it is within reach, so a large step cannot overshoot.
glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  if (len <= maxStep || len < 1e-9f) return to;
  return from + d / len * maxStep;
}

}  // namespace

glm::vec3 Saw::Position() const {
  return GetTransform().Position();
}

void Saw::SetPosition(const glm::vec3& p) {
  GetTransform().SetPosition(p);
}

void Saw::Start() {
  startPosition_ = Position();
  lastPosition_ = startPosition_;
  movingForward_ = true;
  splinePercent_ = splineStartPercent;
  pathProgress_ = 0;
  currentWaypointIndex_ = 0;
  // With waitForTrigger the blade still spins, but the saw follows no path until StartMovement is
  // called.
  isMoving_ = !waitForTrigger;
  if (isMoving_) OnMovementStarted.Invoke();
}

void Saw::Update() {
  GameManager* phases = GameManager::I();
  if (!phases || phases->currentGamePhase != GamePhase::Game) return;
  Step(GetApp().GetTime().deltaTime);
}

void Saw::Step(float dt) {
  const glm::vec3 now = Position();
  // Only what moved the saw from outside since the last path step (a moving parent).
  const glm::vec3 velocity = dt > 0 ? (now - lastPosition_) / dt : glm::vec3(0);
  if (isMoving_) {
    switch (movementType) {
      case SawMovementType::Linear:
        LinearStep(dt);
        break;
      case SawMovementType::Waypoints:
        WaypointsStep(dt);
        break;
      case SawMovementType::Spline:
        SplineStep(dt);
        break;
    }
  }
  VisualStep(dt, velocity);
  lastPosition_ = Position();
}

void Saw::StartMovement() {
  ResetMovement();
  // The reset may have jumped the saw back to its start; without this the next Step would take
  // that jump for outside motion.
  lastPosition_ = Position();
  isMoving_ = true;
  OnMovementStarted.Invoke();
}

void Saw::StopMovement() {
  if (!isMoving_) return;
  isMoving_ = false;
  OnMovementStopped.Invoke();
}

void Saw::ResetMovement() {
  pathProgress_ = 0;
  movingForward_ = true;
  currentWaypointIndex_ = 0;
  splinePercent_ = splineStartPercent;
  switch (movementType) {
    case SawMovementType::Linear:
      SetPosition(startPosition_);
      break;
    case SawMovementType::Waypoints:
      if (!waypoints.empty() && waypoints[0]) SetPosition(waypoints[0]->Position());
      break;
    case SawMovementType::Spline:
      if (splineComputer) SetPosition(splineComputer->EvaluatePosition(splineStartPercent));
      break;
  }
}

// --- Linear

glm::vec3 Saw::LinearEnd() const {
  // Only the direction counts, not its length: (3, 4, 0) with a distance of 10 ends at an offset
  // of (6, 8, 0). A zero direction leaves the saw at its start.
  const float len = glm::length(moveDirection);
  if (len < 1e-5f) return startPosition_;
  return startPosition_ + moveDirection / len * moveDistance;
}

void Saw::LinearStep(float dt) {
  const glm::vec3 end = LinearEnd();
  if (speedMode == SawSpeedMode::Duration) {
    // A share of the whole path: a 0.02 s frame with a duration of 2 adds 0.01. The lower bound
    // avoids dividing by zero.
    const float step = dt / std::max(moveDuration, 0.001f);
    pathProgress_ = std::clamp(pathProgress_ + (movingForward_ ? step : -step), 0.0f, 1.0f);
    SetPosition(glm::mix(startPosition_, end, pathProgress_));
    if ((movingForward_ && pathProgress_ >= 1) || (!movingForward_ && pathProgress_ <= 0))
      LinearEndReached();
    return;
  }
  const glm::vec3 goal = movingForward_ ? end : startPosition_;
  SetPosition(MoveTowards(Position(), goal, moveSpeed * dt));
  if (glm::length(Position() - goal) < kArrived) LinearEndReached();
}

void Saw::LinearEndReached() {
  OnMovementEndReached.Invoke();
  if (stopOnEndReached) {
    // A listener of the end event may already have called StopMovement, so this check keeps the
    // stop event from firing twice.
    if (isMoving_) {
      isMoving_ = false;
      OnMovementStopped.Invoke();
    }
    return;
  }
  if (wrapMode == SawWrapMode::PingPong) {
    movingForward_ = !movingForward_;
  } else {
    SetPosition(startPosition_);
    pathProgress_ = 0;
  }
}

// --- Waypoints

glm::vec3 Saw::WaypointPosition(size_t i) const {
  // An unset waypoint counts as the saw's current place, so in speed mode it is reached at once
  // and passed over.
  return i < waypoints.size() && waypoints[i] ? waypoints[i]->Position() : Position();
}

// Maps progress to a point by distance, so long stretches take longer than short ones. For
// waypoints at x = 0, 1 and 4 without looping, the total is 4; t = 0.5 looks for distance 2,
// passes the first stretch of 1, and goes a third of the way along the second, to x = 2.
glm::vec3 Saw::WaypointPointAt(float t) const {
  const size_t count = waypoints.size();
  if (count == 0) return Position();
  struct Span {
    size_t a, b;
    float length;
  };
  std::vector<Span> spans;
  // A loop has one more stretch, from the last waypoint back to the first.
  const size_t segments = wrapMode == SawWrapMode::Loop ? count : count - 1;
  float total = 0;
  for (size_t i = 0; i < segments; ++i) {
    const size_t j = (i + 1) % count;
    const bool set = waypoints[i] && waypoints[j];
    const float len = set ? glm::length(waypoints[j]->Position() - waypoints[i]->Position()) : 0;
    spans.push_back({i, j, len});
    total += len;
  }
  // Covers a lone waypoint and waypoints that all lie on one spot.
  if (spans.empty() || total <= 0) return WaypointPosition(0);
  const float goal = t * total;
  float before = 0;
  for (const Span& s : spans) {
    if (before + s.length >= goal) {
      const float f = s.length > 0 ? std::clamp((goal - before) / s.length, 0.0f, 1.0f) : 0.0f;
      return glm::mix(WaypointPosition(s.a), WaypointPosition(s.b), f);
    }
    before += s.length;
  }
  return WaypointPosition(count - 1);
}

void Saw::WaypointsStep(float dt) {
  const int count = static_cast<int>(waypoints.size());
  if (count < 2) return;
  if (speedMode == SawSpeedMode::Speed) {
    int next;
    if (wrapMode == SawWrapMode::Loop)
      next = (currentWaypointIndex_ + 1) % count;
    else if (movingForward_)
      next = std::min(currentWaypointIndex_ + 1, count - 1);
    else
      next = std::max(currentWaypointIndex_ - 1, 0);
    const glm::vec3 goal = WaypointPosition(static_cast<size_t>(next));
    SetPosition(MoveTowards(Position(), goal, moveSpeed * dt));
    if (glm::length(Position() - goal) >= kArrived) return;
    currentWaypointIndex_ = next;
    // PingPong reports an end at both the last and the first waypoint; a loop reports one only on
    // coming back to waypoint 0.
    if (wrapMode == SawWrapMode::PingPong) {
      if (currentWaypointIndex_ == count - 1) {
        movingForward_ = false;
        PathEndReached();
      } else if (currentWaypointIndex_ == 0) {
        movingForward_ = true;
        PathEndReached();
      }
    } else if (currentWaypointIndex_ == 0) {
      PathEndReached();
    }
    return;
  }
  const float step = dt / std::max(moveDuration, 0.001f);
  pathProgress_ += movingForward_ ? step : -step;
  bool ended = false;
  if (wrapMode == SawWrapMode::Loop) {
    if (pathProgress_ >= 1) {
      // Subtracting 1 instead of zeroing keeps the overshoot, so 1.004 goes on from 0.004 and the
      // pace stays even.
      pathProgress_ -= 1;
      ended = true;
    }
  } else if (pathProgress_ >= 1) {
    pathProgress_ = 1;
    movingForward_ = false;
    ended = true;
  } else if (pathProgress_ <= 0) {
    pathProgress_ = 0;
    movingForward_ = true;
    ended = true;
  }
  // Placed before the event, so that listeners find the saw at its new position.
  SetPosition(WaypointPointAt(pathProgress_));
  if (ended) PathEndReached();
}

// --- Spline

float Saw::SplineLength() {
  // A negative value means not measured yet; the length is then kept for later steps.
  if (splineLength_ < 0 && splineComputer) splineLength_ = splineComputer->CalculateLength(0, 1);
  return splineLength_;
}

void Saw::SplineStep(float dt) {
  if (!splineComputer) return;
  float step;
  if (speedMode == SawSpeedMode::Duration) {
    step = dt / std::max(moveDuration, 0.001f);
  } else {
    const float length = SplineLength();
    if (length <= 0) return;
    // Turns a distance into a share of the spline: speed 2 for 0.02 s on a length of 8 gives
    // 0.005.
    step = moveSpeed * dt / length;
  }
  splinePercent_ += movingForward_ ? step : -step;
  bool ended = false;
  if (wrapMode == SawWrapMode::Loop) {
    if (splinePercent_ >= 1) {
      splinePercent_ -= 1;
      ended = true;
    }
  } else if (splinePercent_ >= 1) {
    splinePercent_ = 1;
    movingForward_ = false;
    ended = true;
  } else if (splinePercent_ <= 0) {
    splinePercent_ = 0;
    movingForward_ = true;
    ended = true;
  }
  SetPosition(splineComputer->EvaluatePosition(splinePercent_));
  if (ended) PathEndReached();
}

// Unlike LinearEndReached, this leaves direction and progress alone, since the waypoint and spline
// steps have already settled them.
void Saw::PathEndReached() {
  OnMovementEndReached.Invoke();
  if (stopOnEndReached && isMoving_) {
    isMoving_ = false;
    OnMovementStopped.Invoke();
  }
}

// --- Spin

void Saw::VisualStep(float dt, const glm::vec3& velocity) {
  if (!sawVisual) return;
  const float axisLength = glm::length(rotationAxis);
  if (axisLength < 1e-6f) return;
  const glm::vec3 axis = rotationAxis / axisLength;
  auto turn = [&](float degrees) {
    // Multiplying on the right turns the visual about its own local axis; normalizing stops
    // rounding errors from building up over many frames.
    sawVisual->localRotation =
        glm::normalize(sawVisual->localRotation * glm::angleAxis(glm::radians(degrees), axis));
  };
  turn(rotationSpeed * dt);
  if (!autoRotateWithMovement || !isMoving_ || glm::dot(velocity, velocity) < 1e-4f) return;
  // Motion along the axle does not roll the blade, so only the part across it is kept.
  const glm::vec3 across = velocity - axis * glm::dot(velocity, axis);
  if (glm::dot(across, across) < 1e-4f) return;
  const float s = glm::length(across);
  const glm::vec3 d = across / s;
  // The cross product gives the roll its sign: with the axis along +z, carrying the saw toward +x
  // at speed 3 gives -3 times the multiplier in degrees per second, and toward -x gives +3.
  // Straight up or down gives no roll.
  turn(s * glm::dot(glm::cross(glm::vec3(0, 1, 0), d), axis) * movementRotationMultiplier * dt);
}

}  // namespace game::ZivuZazarave

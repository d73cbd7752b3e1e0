#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"

namespace engine {
class SplineComputer;
class Transform;
}  // namespace engine

namespace game::ZivuZazarave {

enum class SawMovementType : int32_t { Linear = 0, Waypoints = 1, Spline = 2 };
enum class SawWrapMode : int32_t { PingPong = 0, Loop = 1 };
enum class SawSpeedMode : int32_t { Speed = 0, Duration = 1 };

// A saw that moves its own transform along a straight line, through waypoints or along a
// spline, back and forth or round, by speed or by the time of one pass, and spins its visual.
// Every peer runs its own from the frame time; it kills only through a kill area on its object.
class Saw : public engine::Component {
 public:
  SawMovementType movementType = SawMovementType::Linear;
  SawWrapMode wrapMode = SawWrapMode::PingPong;
  SawSpeedMode speedMode = SawSpeedMode::Speed;
  float moveSpeed = 3;
  float moveDuration = 2;
  // Waits for StartMovement.
  bool waitForTrigger = false;
  bool stopOnEndReached = false;

  engine::Event<> OnMovementStarted;
  engine::Event<> OnMovementEndReached;
  engine::Event<> OnMovementStopped;

  // Linear path.
  glm::vec3 moveDirection{1, 0, 0};
  float moveDistance = 5;
  // Waypoints path; entries may be null.
  std::vector<engine::Transform*> waypoints;
  // Spline path.
  engine::SplineComputer* splineComputer = nullptr;
  float splineStartPercent = 0;

  // Spinning visual.
  engine::Transform* sawVisual = nullptr;
  float rotationSpeed = 360;
  glm::vec3 rotationAxis{0, 0, 1};
  bool autoRotateWithMovement = true;
  float movementRotationMultiplier = 50;

  void StartMovement();
  void StopMovement();
  void ResetMovement();

  // One frame of `dt` seconds: the path step when moving, then the spin (Update runs it in the
  // Game phase only).
  void Step(float dt);

  bool IsMoving() const { return isMoving_; }
  bool MovingForward() const { return movingForward_; }
  int CurrentWaypointIndex() const { return currentWaypointIndex_; }
  float PathProgress() const { return pathProgress_; }
  float SplinePercent() const { return splinePercent_; }
  glm::vec3 StartPosition() const { return startPosition_; }
  // The point at fraction t of the waypoints path.
  glm::vec3 WaypointPointAt(float t) const;

 protected:
  void Start() override;
  void Update() override;

 private:
  void LinearStep(float dt);
  void WaypointsStep(float dt);
  void SplineStep(float dt);
  void VisualStep(float dt, const glm::vec3& velocity);
  void LinearEndReached();
  void PathEndReached();
  glm::vec3 LinearEnd() const;
  glm::vec3 WaypointPosition(size_t i) const;
  float SplineLength();
  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& p);

  glm::vec3 startPosition_{0};
  glm::vec3 lastPosition_{0};
  bool isMoving_ = false;
  bool movingForward_ = true;
  int currentWaypointIndex_ = 0;
  float splinePercent_ = 0;
  float pathProgress_ = 0;
  float splineLength_ = -1;
};

}  // namespace game::ZivuZazarave

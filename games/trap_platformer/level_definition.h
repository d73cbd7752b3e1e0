#pragma once

// A trap platformer level as its data file describes it: the bounds, the spawn point, the end
// area and the objects, each with an id. Coordinates are the level's own (x right, y up, z into
// the screen); players run on z = 0.

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "games/trap_platformer/saw.h"

namespace game::ZivuZazarave {

// One operation a designer event runs: a saw's StartMovement, StopMovement or ResetMovement,
// or a moving platform's RotatePlatform or SetTargetRotationZ (with its angle).
struct DesignerCall {
  std::string target;
  std::string operation;
  std::optional<float> value;
};
using DesignerCalls = std::vector<DesignerCall>;

// Solid level geometry (or scenery without a collider).
struct BlockDef {
  std::string id;
  glm::vec3 position{0};
  glm::vec3 size{1};
  // Turn about z, degrees.
  float angle = 0;
  std::string style = "ground";
  bool solid = true;
};

struct JumpPadDef {
  std::string id;
  glm::vec3 position{0};
  float jumpForce = 25;
};

// One end of a portal pair: the first portal of a pair in the file is its end A.
struct PortalDef {
  std::string id;
  std::string pair;
  glm::vec3 position{0};
  int cooldownTicks = 30;
  int visibilityDelayTicks = 7;
};

struct KillAreaDef {
  std::string id;
  glm::vec3 position{0};
  glm::vec3 size{1};
  float angle = 0;
  std::string style = "spikes";
};

struct SawDef {
  std::string id;
  glm::vec3 position{0};
  float radius = 0.7f;
  SawMovementType movement = SawMovementType::Linear;
  SawWrapMode wrap = SawWrapMode::PingPong;
  SawSpeedMode speedMode = SawSpeedMode::Speed;
  float moveSpeed = 3;
  float moveDuration = 2;
  bool waitForTrigger = false;
  bool stopOnEndReached = false;
  float rotationSpeed = 360;
  // Straight path.
  glm::vec3 direction{1, 0, 0};
  float distance = 5;
  // Waypoints or spline points.
  std::vector<glm::vec3> points;
  bool closed = false;
  float splineStartPercent = 0;
  DesignerCalls onMovementStarted;
  DesignerCalls onMovementEndReached;
  DesignerCalls onMovementStopped;
};

struct MovingPlatformDef {
  std::string id;
  glm::vec3 position{0};
  glm::vec3 size{3, 0.5f, 2};
  float moveDistance = 5;
  float moveSpeed = 2;
  glm::vec3 targetRotation{0};
  float rotationSpeed = 10;
};

struct BoxDef {
  std::string id;
  glm::vec3 position{0};
  glm::vec3 size{1};
  float mass = 1;
  float interactRadius = 0.5f;
};

struct TriggerAreaDef {
  std::string id;
  glm::vec3 position{0};
  glm::vec3 size{1};
  bool resetAfterTrigger = false;
  float resetTime = 1;
  bool visible = true;
  DesignerCalls onTriggered;
  DesignerCalls onReset;
};

// The goal: a pit whose mouth is the finish trigger; finishing ragdolls are pulled to its
// centre.
struct EndAreaDef {
  glm::vec3 position{0};
  glm::vec3 size{1.6f, 1, 2};
};

struct LevelDefinition {
  // The data file it was read from (for messages).
  std::string file;
  std::string id;
  std::string name;
  glm::vec3 boundsCenter{0};
  glm::vec3 boundsSize{1};
  glm::vec3 spawn{0};
  EndAreaDef end;
  std::vector<BlockDef> blocks;
  std::vector<JumpPadDef> jumpPads;
  std::vector<PortalDef> portals;
  std::vector<KillAreaDef> killAreas;
  std::vector<SawDef> saws;
  std::vector<MovingPlatformDef> platforms;
  std::vector<BoxDef> boxes;
  std::vector<TriggerAreaDef> triggers;

  bool Contains(const glm::vec3& p) const;
};

}  // namespace game::ZivuZazarave

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/physics/physics_types.h"
#include "engine/world/character_animator.h"

namespace engine {
class SceneObject;
}

namespace game::PaintAndSeek {

// A box of the arena: a coloured surface (plain or patterned) to blend into, solid or not.
struct ArenaBox {
  std::string name;
  glm::vec3 position{0};
  glm::vec3 size{1};
  float yaw = 0;
  glm::vec3 color{1};
  // "plain", "checker", "stripes", "bricks" or "dots", in patternColor over color.
  std::string pattern = "plain";
  glm::vec3 patternColor{0};
  // Pattern repeats per metre.
  float tiling = 1;
};

// The round's timing, which the arena may set.
struct RoundTuning {
  float hidingDuration = 30;
  float hidersDisappearTime = 10;
  float huntingDuration = 60;
  float whistleInterval = 30;
  float whistlePlayerInterval = 3;
  float shootingCooldown = 1.5f;
};

struct ArenaData {
  RoundTuning round;
  glm::vec3 spawnPosition{0};
  float spawnYaw = 0;
  glm::vec2 lightAngles{50, 125};  // pitch, yaw
  std::vector<ArenaBox> boxes;
  // Volumes that put a character who enters them back on the spawn point.
  std::vector<ArenaBox> outOfBounds;
  std::vector<std::string> poseNames;
  std::vector<engine::HumanPose> poses;
};

// Reads the arena file's text; none (with `error` set) for text that is no arena.
std::optional<ArenaData> ParseArena(std::string_view text, std::string& error);
// The arena of assets/paint_hide/arena.json, or a bare floor and walls (logged) without it.
ArenaData LoadArena();
// Builds the arena's boxes, out-of-bounds volumes and light under `parent`.
void BuildArena(engine::SceneObject& parent, const ArenaData& arena);

// A trigger that puts a paint character that enters it back on the spawn point (host).
class OutOfBoundsTrigger : public engine::Component, public engine::ITriggerListener {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game::PaintAndSeek

#pragma once

// The drawing game's 3D scene, built from primitives: for n players (1 to 8) an environment of n
// stations (easel with the board and its pen and eraser, the character's spot on an avatar-colour
// circle, the score display, the judging scan beam), a floor, a light and the camera.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
class SceneObject;
}

namespace game::DrawIt {

class LevelAreaEnvironment;

inline constexpr int kMaxStations = 8;

struct StationPose {
  glm::vec3 position;
  glm::quat rotation;
};

// Where station i of n stands: up to two columns, rows stepping back and up like a stand.
StationPose StationLayout(int index, int count);
// The camera's home pose that sees all n stations.
StationPose OverviewCameraPose(int count);

// An environment for `count` players under `parent` (count clamped to 1..8).
LevelAreaEnvironment* BuildEnvironment(engine::SceneObject& parent, int count);

}  // namespace game::DrawIt

#pragma once

#include <memory>
#include <vector>

#include "engine/image.h"
#include "engine/world/character_animator.h"

namespace engine {
class Mesh;
class SceneObject;
}  // namespace engine

namespace game::PaintAndSeek {

class HiderCameraController;
class HunterCameraController;
class HunterShotEffect;

inline constexpr int kHiderPaintTexels = 256;

// The hider's body: one UV-mapped mesh (each body part on its own island of the layout, no
// overlap) whose vertices follow the humanoid skeleton's bones.
std::shared_ptr<engine::Mesh> BuildHiderMesh();
// The unpainted look: a pale body with a face.
engine::Image HiderBaseImage(int size = kHiderPaintTexels);

// The networked objects' parts, on the object the runner spawns.
void BuildHiderObject(engine::SceneObject& o, const std::vector<engine::HumanPose>& poses);
void BuildHunterObject(engine::SceneObject& o);

// Per-device parts of the level.
HiderCameraController& BuildHiderCamera(engine::SceneObject& parent);
HunterCameraController& BuildHunterCamera(engine::SceneObject& parent);
HunterShotEffect& BuildShotEffect(engine::SceneObject& parent);

}  // namespace game::PaintAndSeek

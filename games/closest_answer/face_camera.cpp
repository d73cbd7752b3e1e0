#include "games/closest_answer/face_camera.h"

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/transform.h"
#include "games/closest_answer/stage_math.h"

namespace game::ClosestAnswer {

void FaceCamera::LateUpdate() {
  engine::Camera* camera = engine::Camera::Main(GetApp());
  if (!camera) return;
  // A world-space canvas reads right way round from behind: its forward points away from the
  // camera.
  const glm::vec3 fromCamera = GetTransform().Position() - camera->GetTransform().Position();
  if (auto look = FlatLookRotation(fromCamera)) GetTransform().SetRotation(*look);
}

}  // namespace game::ClosestAnswer

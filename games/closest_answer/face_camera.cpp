#include "games/closest_answer/face_camera.h"

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/transform.h"
#include "games/closest_answer/stage_math.h"

namespace game::ClosestAnswer {

void FaceCamera::LateUpdate() {
  engine::Camera* camera = engine::Camera::Main(GetApp());
  if (!camera) return;
  // A world-space canvas reads from the side its forward points to.
  const glm::vec3 toCamera = camera->GetTransform().Position() - GetTransform().Position();
  if (auto look = FlatLookRotation(toCamera)) GetTransform().SetRotation(*look);
}

}  // namespace game::ClosestAnswer

/*
 * Stores the camera's current position and rotation; without a camera the earlier values stay.
 */
#include "games/draw_it/level_area_environment.h"

#include "engine/render/camera.h"
#include "engine/scene_object.h"

namespace game::DrawIt {

void LevelAreaEnvironment::CaptureCameraStart() {
  if (!Camera) return;
  camStartPos = Camera->GetTransform().Position();
  camStartRot = Camera->GetTransform().Rotation();
}

}  // namespace game::DrawIt

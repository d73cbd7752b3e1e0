/*
 * Frames the spawned level by placing the main camera, and shakes the view by moving this object's
 * own transform. A spawned level, or a selection event other than Opened, starts a routine that
 * repeats the fit each frame for a while. Each fit first ends the shake and restores the poses
 * recorded in Awake and Start, so it works from the same base however often it runs. Those poses
 * must therefore be recorded before the first fit.
 */
#include "games/trap_platformer/camera_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/level_data.h"

namespace game::ZivuZazarave {

void CameraController::Awake() {
  startPosition_ = GetTransform().localPosition;
  startRotation_ = GetTransform().localRotation;
  if (mainCamera) {
    cameraStartPosition_ = mainCamera->GetTransform().localPosition;
    cameraStartRotation_ = mainCamera->GetTransform().localRotation;
  }
}

void CameraController::Start() {
  // Recorded again over the values from Awake, so a camera pose set between the two calls becomes
  // the base pose.
  if (mainCamera) {
    cameraStartPosition_ = mainCamera->GetTransform().localPosition;
    cameraStartRotation_ = mainCamera->GetTransform().localRotation;
  }
  if (gameLogic)
    levelHandle_ =
        gameLogic->OnLevelSpawned.Add([this](LevelData* level) { OnLevelSpawned(level); });
  if (auto* events = EventManager::I())
    selectionHandle_ = events->OnLevelSelectionEvent.Add(
        [this](LevelSelectionEvent e) { OnLevelSelectionEvent(e); });
  subscribed_ = true;
}

void CameraController::OnDisable() {
  if (subscribed_) {
    // The game logic may be destroyed before this object, so its event is touched only while it
    // still lives.
    if (gameLogic && !gameLogic->IsDestroyed()) gameLogic->OnLevelSpawned.Remove(levelHandle_);
    if (auto* events = EventManager::I()) events->OnLevelSelectionEvent.Remove(selectionHandle_);
    subscribed_ = false;
  }
  if (refit_) StopRoutine(refit_);
  // Zero means no routine; StartRefit and IsRefitting both test for it.
  refit_ = 0;
}

void CameraController::OnLevelSpawned(LevelData* level) {
  level_ = level;
  StartRefit();
}

void CameraController::OnLevelSelectionEvent(LevelSelectionEvent e) {
  if (e != LevelSelectionEvent::Opened) StartRefit();
}

void CameraController::StartRefit() {
  if (!level_) return;
  // One refit at a time: a new request replaces the running one and the full duration starts over.
  if (refit_) StopRoutine(refit_);
  refit_ = StartRoutine(Refit());
}

bool CameraController::IsRefitting() const {
  return refit_ && IsRoutineRunning(refit_);
}

engine::Routine CameraController::Refit() {
  const double start = GetApp().GetTime().unscaledTime;
  // Unscaled time lets the refit end even when the game's time scale is zero. A duration of 0
  // skips the loop and leaves the single fit below.
  while (GetApp().GetTime().unscaledTime - start < continuousRefitDuration) {
    SnapCameraToCurrentLevel();
    co_await engine::NextFrame();
  }
  SnapCameraToCurrentLevel();
}

void CameraController::SnapCameraToCurrentLevel() {
  if (!mainCamera || !level_ || level_->IsDestroyed()) return;
  // The shake writes the same local position that is reset next, so it has to end first or it
  // would overwrite the reset.
  shake_.Kill();
  GetTransform().localPosition = startPosition_;
  GetTransform().localRotation = startRotation_;
  engine::Transform& cam = mainCamera->GetTransform();
  cam.localPosition = cameraStartPosition_;
  cam.localRotation = cameraStartRotation_;
  engine::BoxCollider* box = level_->levelBounds;
  if (!box) return;

  // The box: centred on its object, as large as the collider's world bounds.
  engine::Transform& boxT = box->GetTransform();
  const glm::vec3 centre = boxT.Position();
  const glm::vec3 half = glm::abs(box->size * boxT.LossyScale()) * 0.5f;
  const glm::mat3 r = glm::mat3_cast(boxT.Rotation());
  // Half size of the axis-aligned box round the turned box. With half sizes (2, 1, 0) and a
  // quarter turn about z, the x column becomes (0, 1, 0) and the y column (-1, 0, 0), giving (1,
  // 2, 0).
  const glm::vec3 extents =
      glm::abs(r[0]) * half.x + glm::abs(r[1]) * half.y + glm::abs(r[2]) * half.z;
  const glm::vec3 camPos = cam.Position();
  const glm::quat camRot = cam.Rotation();
  const glm::quat toCam = glm::inverse(camRot);
  glm::vec3 mn(1e30f), mx(-1e30f);
  // The three bits of i pick the corner's signs: i = 5 is +x, -y, +z. The corners are measured in
  // camera space, because width and height on screen run along the camera's axes.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner =
        centre + glm::vec3(i & 1 ? extents.x : -extents.x, i & 2 ? extents.y : -extents.y,
                           i & 4 ? extents.z : -extents.z);
    const glm::vec3 local = toCam * (corner - camPos);
    mn = glm::min(mn, local);
    mx = glm::max(mx, local);
  }
  const glm::vec3 w = camPos + camRot * ((mn + mx) * 0.5f);
  const float hw = (mx.x - mn.x) * 0.5f * padding;
  const float hh = (mx.y - mn.y) * 0.5f * padding;

  // The target rectangle in screen fractions (the safe area is the whole screen here).
  const glm::vec2 screen = mainCamera->PixelSize();
  const glm::vec4 safe(0, 0, screen.x, screen.y);
  const float sw = screen.x > 0 ? safe.z / screen.x : 1;
  const float sh = screen.y > 0 ? safe.w / screen.y : 1;
  const float vw = sw * targetViewportRect.z;
  const float vh = sh * targetViewportRect.w;
  // Centre of the target rectangle. The default rectangle gives 0.06 + 0.44 = 0.5 across and 0.2 +
  // 0.34 = 0.54 up.
  const float cx = (screen.x > 0 ? safe.x / screen.x : 0) + targetViewportRect.x * sw + vw / 2;
  const float cy = (screen.y > 0 ? safe.y / screen.y : 0) + targetViewportRect.y * sh + vh / 2;
  // Keeps the divisions below finite when the rectangle has no width or height.
  const float vw1 = std::max(vw, 1e-4f);
  const float vh1 = std::max(vh, 1e-4f);
  const float a = mainCamera->Aspect();
  const glm::vec3 right = camRot * glm::vec3(1, 0, 0);
  const glm::vec3 up = camRot * glm::vec3(0, 1, 0);
  const glm::vec3 forward = camRot * glm::vec3(0, 0, 1);

  if (mainCamera->orthographic) {
    // The size is half the visible height. The larger need wins so both directions fit: hh 5.5
    // over 0.68 asks for 8.09, hw 8.8 over 0.88 at aspect 16:9 asks for 5.63, so 8.09 is used.
    const float size = std::max({hh / vh1, (hw / vw1) / std::max(a, 1e-4f), minOrthoSize});
    mainCamera->orthographicSize = size;
    // Distance from the view's centre to the target's centre in world units. The camera moves the
    // opposite way: 0.54 up at size 8.09 lowers it by about 0.65, which raises the level on
    // screen.
    const float ox = (cx - 0.5f) * 2 * a * size;
    const float oy = (cy - 0.5f) * 2 * size;
    // Moving along right and up only keeps the camera's depth, which does not affect the size in
    // this projection.
    const glm::vec3 d = w - camPos;
    cam.SetPosition(camPos + right * glm::dot(d, right) + up * glm::dot(d, up) - right * ox -
                    up * oy);
    return;
  }
  const float tV = std::tan(glm::radians(mainCamera->fieldOfView) / 2);
  const float tH = std::tan(std::atan(a * tV));
  // Distance to the level's near face, where perspective makes it look largest; fitting that face
  // fits what lies behind it.
  const float distance = std::max({hh / (vh1 * tV), hw / (vw1 * tH), minDistance});
  // Half the level's depth is added because the camera is placed relative to the centre. The
  // offsets below use this same depth.
  const float depth = (mx.z - mn.z) / 2 + distance;
  const float ox = (cx - 0.5f) * 2 * a * tV * depth;
  const float oy = (cy - 0.5f) * 2 * tV * depth;
  cam.SetPosition(w - forward * depth - right * ox - up * oy);
}

float CameraController::ShakeStrength() const {
  float strength = shakePosStrength;
  if (scaleByDistance && mainCamera) {
    const float z = mainCamera->GetTransform().Position().z;
    // Fades with the camera's world z: with the default 20, z = 5 keeps 0.75 of the strength, z =
    // 20 or more none, and z at or below 0 all of it.
    strength *= std::clamp(1 - z / maxZDistance, 0.0f, 1.0f);
  }
  return strength;
}

void CameraController::ShakeCamera(const glm::vec3&) {
  const float strength = ShakeStrength();
  // Two shakes would both write the local position, so the earlier one ends here.
  shake_.Kill();
  engine::Transform* t = &GetTransform();
  shake_ = GetApp()
               .Tweens()
               .Shake<glm::vec3>([t] { return t->localPosition; },
                                 [t](glm::vec3 p) { t->localPosition = p; }, shakeDuration,
                                 glm::vec3(strength), shakePosVibrato, shakePosRandomness, true)
               .SetEase(shakeEase)
               .SetId(kInGameTweenId);
}

// Tweens write to this object: they go with it.
void CameraController::OnDestroy() {
  shake_.Kill();
}

}  // namespace game::ZivuZazarave

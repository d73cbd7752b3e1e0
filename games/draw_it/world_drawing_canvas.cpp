/*
 * Drives the pen and eraser models over a board. The stroke hooks record where the last replayed
 * dot or segment ended and which way it went; LateUpdate then eases the current tool toward that
 * target, so it trails the strokes instead of jumping. Both penHasUV_ and penIsDrawing_ must be
 * set for the tool to move, and the end of a stroke or a new level state clears them and hides the
 * tools.
 */
#include "games/draw_it/world_drawing_canvas.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "games/draw_it/draw_it_math.h"
#include "games/draw_it/game_logic.h"

namespace game::DrawIt {

void WorldDrawingCanvas::Awake() {
  renderer_ = GetObject().GetComponent<engine::SpriteRenderer>();
  CreateBlank();
  if (renderer_) {
    auto sprite = engine::Sprite::FromTexture(DisplayTexture());
    // UVToWorld divides by the same 100, so the two must change together.
    sprite->pixelsPerUnit = 100;
    renderer_->sprite = sprite;
  }
  CurrentBrush();
  penSmoothDir_ = GetTransform().Right();
  HideTools();
}

void WorldDrawingCanvas::Start() {
  if (GameLogic* logic = GameLogic::I()) {
    subscribedTo_ = logic;
    subscription_ = logic->OnInLevelStateChanged.Add(
        [this](DrawItInLevelState s) { OnInLevelStateChanged(s); });
  }
}

void WorldDrawingCanvas::OnDisable() {
  if (subscribedTo_ && GameLogic::I() == subscribedTo_)
    subscribedTo_->OnInLevelStateChanged.Remove(subscription_);
  subscribedTo_ = nullptr;
}

glm::vec3 WorldDrawingCanvas::UVToWorld(glm::vec2 uv) const {
  float w = static_cast<float>(raster_.Width()), h = static_cast<float>(raster_.Height());
  glm::vec3 local((std::clamp(uv.x, 0.0f, 1.0f) - 0.5f) * w / 100.0f,
                  (std::clamp(uv.y, 0.0f, 1.0f) - 0.5f) * h / 100.0f, 0.0f);
  return glm::vec3(GetTransform().WorldMatrix() * glm::vec4(local, 1.0f));
}

void WorldDrawingCanvas::SetToolObjectsVisible(bool pen, bool eraser) {
  if (penObject) penObject->SetActive(pen);
  if (eraserObject) eraserObject->SetActive(eraser);
}

void WorldDrawingCanvas::HideTools() {
  penIsDrawing_ = false;
  SetToolObjectsVisible(false, false);
}

void WorldDrawingCanvas::ShowCurrentTool() {
  SetToolObjectsVisible(!isEraserMode_, isEraserMode_);
}

void WorldDrawingCanvas::AfterSnapshot() {
  // The next segment then sets the direction outright instead of turning from an old stroke's.
  penDirInitialized_ = false;
  penIsDrawing_ = true;
}

void WorldDrawingCanvas::AfterDot(glm::vec2 uv) {
  penTargetUV_ = uv;
  penHasUV_ = penIsDrawing_ = true;
  ShowCurrentTool();
}

void WorldDrawingCanvas::AfterSegment(glm::vec2 uvA, glm::vec2 uvB) {
  UpdatePenDirection(uvB - uvA);
  penTargetUV_ = uvB;
  penHasUV_ = penIsDrawing_ = true;
  ShowCurrentTool();
}

void WorldDrawingCanvas::NotifyStrokeEnd() {
  penHasUV_ = false;
  HideTools();
}

// The newly selected tool stays hidden until the next dot or segment shows it.
void WorldDrawingCanvas::SetEraserMode(bool isEraser) {
  isEraserMode_ = isEraser;
  SetToolObjectsVisible(false, false);
  penDirInitialized_ = false;
}

void WorldDrawingCanvas::OnInLevelStateChanged(DrawItInLevelState state) {
  penHasUV_ = false;
  HideTools();
  if (state == DrawItInLevelState::Drawing) {
    isEraserMode_ = false;
    penDirInitialized_ = false;
  }
}

void WorldDrawingCanvas::UpdatePenDirection(glm::vec2 d) {
  // Steps shorter than about 0.0003 in canvas coordinates are too small to give a steady
  // direction, so the old one is kept.
  if (d.x * d.x + d.y * d.y < 1e-7f) return;
  // The w of 0 turns the step with the board without adding the board's position.
  glm::vec3 dir = NormalizedOrZero(glm::vec3(GetTransform().WorldMatrix() * glm::vec4(d, 0, 0)));
  if (!penDirInitialized_) {
    penSmoothDir_ = dir;
    penDirInitialized_ = true;
    return;
  }
  // No time step is passed in, so the one stored by LateUpdate is used.
  penSmoothDir_ = SlerpDirection(penSmoothDir_, dir, SmoothingStep(rotationLerpSpeed, lastDt_));
}

void WorldDrawingCanvas::LateUpdate() {
  RasterCanvas::LateUpdate();
  float dt = static_cast<float>(GetApp().GetTime().deltaTime);
  lastDt_ = dt;
  if (!penHasUV_ || !penIsDrawing_) return;
  UpdateToolPosition(dt);
  if (isEraserMode_)
    UpdateEraserRotation(dt);
  else
    UpdatePenRotation();
}

void WorldDrawingCanvas::UpdateToolPosition(float dt) {
  engine::SceneObject* tool = isEraserMode_ ? eraserObject : penObject;
  if (!tool) return;
  engine::Transform& t = tool->GetTransform();
  glm::vec3 target = UVToWorld(penTargetUV_);
  glm::vec3 pos = t.Position();
  t.SetPosition(pos + (target - pos) * SmoothingStep(positionLerpSpeed, dt));
}

void WorldDrawingCanvas::UpdatePenRotation() {
  if (penObject) penObject->GetTransform().SetRotation(EulerDegrees(penStaticRotationEuler));
}

void WorldDrawingCanvas::UpdateEraserRotation(float dt) {
  if (!eraserObject) return;
  engine::Transform& board = GetTransform();
  glm::vec3 f = board.Forward();
  glm::quat target;
  float k;
  if (penDirInitialized_) {
    glm::vec3 d = penSmoothDir_;
    // The axis is at right angles to both the board's normal and the stroke, so the tilt leans the
    // eraser along its path.
    glm::vec3 axis = NormalizedOrZero(glm::cross(f, d));
    target = AngleAxisDegrees(-tiltAngle, axis) * LookRotation(-f, d);
    k = SmoothingStep(rotationLerpSpeed, dt);
  } else {
    // With no stroke direction yet, the eraser eases toward the board's upright at
    // idleReturnSpeed.
    target = LookRotation(-f, board.Up());
    k = SmoothingStep(idleReturnSpeed, dt);
  }
  engine::Transform& t = eraserObject->GetTransform();
  t.SetRotation(glm::slerp(t.Rotation(), target, k));
}

}  // namespace game::DrawIt

#pragma once

#include <glm/glm.hpp>

#include "games/draw_it/draw_it_types.h"
#include "games/draw_it/raster_canvas.h"

namespace engine {
class SceneObject;
class SpriteRenderer;
}  // namespace engine

namespace game::DrawIt {

class GameLogic;

// A player's board at the player's station: a sprite of its own texture (100 pixels per unit,
// centred), with the pen and eraser models that glide after the replayed strokes.
class WorldDrawingCanvas : public RasterCanvas {
 public:
  // The tool models (children of the board); at most one is shown.
  engine::SceneObject* penObject = nullptr;
  engine::SceneObject* eraserObject = nullptr;
  float positionLerpSpeed = 14;
  float rotationLerpSpeed = 10;
  float tiltAngle = 35;
  float idleReturnSpeed = 5;
  glm::vec3 penStaticRotationEuler{0.0f};

  // The board's player has the eraser selected.
  void SetEraserMode(bool isEraser);
  void NotifyStrokeEnd();
  // A canvas coordinate's point on the board, in the world.
  glm::vec3 UVToWorld(glm::vec2 uv) const;
  // Upload of the board's texture (the screen canvas calls it ApplyDirtyTexture).
  void Apply() { ApplyDirtyTexture(); }

  bool IsEraserMode() const { return isEraserMode_; }
  bool PenIsDrawing() const { return penIsDrawing_; }
  bool PenHasUV() const { return penHasUV_; }
  glm::vec2 PenTargetUV() const { return penTargetUV_; }
  glm::vec3 PenSmoothDirection() const { return penSmoothDir_; }
  bool PenDirectionInitialized() const { return penDirInitialized_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void LateUpdate() override;
  const char* Tag() const override { return "[WorldDrawingCanvas]"; }
  bool SkipsNonPositiveSizes() const override { return true; }
  void AfterSnapshot() override;
  void AfterDot(glm::vec2 uv) override;
  void AfterSegment(glm::vec2 uvA, glm::vec2 uvB) override;
  void AfterHistoryStep() override { HideTools(); }
  void AfterClear() override { HideTools(); }

 private:
  void SetToolObjectsVisible(bool pen, bool eraser);
  void HideTools();
  void ShowCurrentTool();
  void UpdateToolPosition(float dt);
  void UpdatePenRotation();
  void UpdateEraserRotation(float dt);
  void UpdatePenDirection(glm::vec2 deltaUV);
  void OnInLevelStateChanged(DrawItInLevelState state);

  engine::SpriteRenderer* renderer_ = nullptr;
  bool isEraserMode_ = false;
  glm::vec2 penTargetUV_{0.0f};
  bool penHasUV_ = false;
  bool penIsDrawing_ = false;
  glm::vec3 penSmoothDir_{1, 0, 0};
  bool penDirInitialized_ = false;
  GameLogic* subscribedTo_ = nullptr;
  int subscription_ = 0;
  float lastDt_ = 1.0f / 60.0f;
};

}  // namespace game::DrawIt

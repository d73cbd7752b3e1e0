#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/room/level_selection_event.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/tween_ease.h"

namespace engine {
class Camera;
}

namespace game::ZivuZazarave {

class GameLogic;
class LevelData;

// Fits the camera once to each level's bounds so the level fills a target rectangle of the safe
// area (and keeps fitting for a while, as the screen may still change), and shakes the view.
class CameraController : public engine::Component {
 public:
  GameLogic* gameLogic = nullptr;
  engine::Camera* mainCamera = nullptr;
  // x, y, width, height in fractions of the safe area, from the bottom left.
  glm::vec4 targetViewportRect{0.06f, 0.2f, 0.88f, 0.68f};
  float padding = 1.1f;
  float minOrthoSize = 1;
  float minDistance = 1;
  float continuousRefitDuration = 2;

  float shakeDuration = 0.5f;
  float shakePosStrength = 1;
  int shakePosVibrato = 10;
  float shakePosRandomness = 90;
  engine::Ease shakeEase = engine::Ease::OutQuad;
  bool scaleByDistance = true;
  float maxZDistance = 20;

  LevelData* CurrentLevel() const { return level_; }
  void ShakeCamera(const glm::vec3& worldPos);
  // The shake's strength for the camera where it is now.
  float ShakeStrength() const;
  void SnapCameraToCurrentLevel();
  // Refits for continuousRefitDuration seconds of real time, then once more.
  void StartRefit();
  bool IsRefitting() const;
  void SetCurrentLevel(LevelData* level) { level_ = level; }

 protected:
  void OnDestroy() override;
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  engine::Routine Refit();
  void OnLevelSpawned(LevelData* level);
  void OnLevelSelectionEvent(LevelSelectionEvent e);

  glm::vec3 startPosition_{0};
  glm::quat startRotation_{1, 0, 0, 0};
  glm::vec3 cameraStartPosition_{0};
  glm::quat cameraStartRotation_{1, 0, 0, 0};
  LevelData* level_ = nullptr;
  engine::RoutineHandle refit_ = 0;
  engine::Tween shake_;
  int levelHandle_ = 0;
  int selectionHandle_ = 0;
  bool subscribed_ = false;
};

}  // namespace game::ZivuZazarave

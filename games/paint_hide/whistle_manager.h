#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/paint_hide/game_logic.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine
namespace engine::ui {
class Image;
class RectTransform;
}  // namespace engine::ui

namespace game::PaintAndSeek {

class WhistleIndicator;

// Plays the marker's short animation and closes the marker at its end.
class WhistleAnimHelper : public engine::Component {
 public:
  WhistleIndicator* whistleIndicator = nullptr;
  float duration = 1.6f;
  void Begin() { elapsed_ = 0; }
  void CloseWhistle();

 protected:
  void Update() override;

 private:
  float elapsed_ = 0;
};

// One hider's on-screen whistle marker: turned toward the hider, larger the closer it is.
class WhistleIndicator : public engine::Component {
 public:
  engine::ui::Image* bgImage = nullptr;
  std::vector<glm::vec4> userColors;
  engine::Transform* scaleObject = nullptr;
  WhistleAnimHelper* anim = nullptr;
  float minScaleDistance = 100;
  float maxScaleDistance = 5;
  bool isOpen = false;

  void ConfigWhistle(int avatarIndex);
  void ShowWhistleIndicator();
  void CloseWhistleIndicator();
  void ConfigScale(float distance);
  static float ScaleForDistance(float distance, float minScaleDistance, float maxScaleDistance);
};

// Gives well-hidden hiders away: from whistleInterval into hunting the host makes every living
// hider whistle in turn; every device sounds it and shows a marker toward the hider.
class WhistleManager : public engine::Component {
 public:
  GameLogic* gl = nullptr;
  std::function<WhistleIndicator&(engine::SceneObject& parent)> markerTemplate;
  engine::SceneObject* whistleIndicatorUIParent = nullptr;
  float whistleInterval = 30;
  float whistlePlayerInterval = 3;
  std::vector<engine::SceneObject*> alivePlayers;
  std::vector<WhistleIndicator*> aliveIndicators;
  engine::Transform* userCamera = nullptr;

  // The frame clock the schedule reads (the App's time since start-up unless a test sets it).
  std::function<double()> clock;

  // Host: one frame of the schedule.
  void HostSchedule();
  void UpdateIndicators();
  bool IsBurstQueued() const { return !queuedWhistleIndexes_.empty(); }
  double NextWhistleTime() const { return nextWhistleTime_; }

  // The marker's turn: minus the signed angle about the camera's up from its forward to the
  // hider, in degrees (0 straight ahead, 180 behind); none when either is along the up.
  static bool MarkerAngle(const glm::vec3& cameraForward, const glm::vec3& cameraUp,
                          const glm::vec3& toHider, float& degrees);

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  double Now() const;
  void OnStateChanged(GameLogic::GameState state);
  void OnWhistle(int index);
  void OnHiderLeft(int index);
  void ClearQueue();
  void BuildIndicators();
  void DestroyIndicators();
  double nextWhistleTime_ = 0;
  double nextQueuedWhistleTime_ = 0;
  std::vector<int> queuedWhistleIndexes_;
  size_t queuedWhistlePosition_ = 0;
  bool subscribed_ = false;
};

}  // namespace game::PaintAndSeek

#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tween.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game {
class ButtonPressEvents;
}

namespace game::ZivuZazarave {

class GC_ZivuZazarave;
enum class GameState : int32_t;

// A page of the platformer's screen, shown for one game state.
class UIController : public engine::Component {
 public:
  virtual void ShowUI(bool /*isHost*/) {}
  virtual void HideUI() {}
};

// Shows the page of each new game state and hides the others.
class UIManager : public engine::Component {
 public:
  GC_ZivuZazarave* gameController = nullptr;
  // Indexed by the game state: level selection, in game, end.
  std::array<UIController*, 3> GameUIControllers{};

  void OnGameStateChanged(GameState state);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  int handle_ = 0;
  bool subscribed_ = false;
};

// Level selection goes through the shared settings popup: nothing to show here.
class LevelSelectionUI : public UIController {
 public:
  void HideUI() override;
};

// The "next level" banner of the end page.
class NextLevelAnimUI : public engine::Component {
 public:
  engine::SceneObject* holder = nullptr;

  void OpenPage();
  // Plays the closing animation, which ends with OnCloseEvent.
  void ClosePage();
  void OnCloseEvent();
  bool IsOpen() const;

 protected:
  void OnDestroy() override;

 private:
  engine::Tween anim_;
};

// The end page: the next-level banner a second after a level that has a next one.
class EndGameUI : public UIController {
 public:
  GC_ZivuZazarave* gameController = nullptr;
  NextLevelAnimUI* anim = nullptr;

  void ShowUI(bool isHost) override;
  void HideUI() override;

 private:
  engine::Routine OpenBannerLater();
  engine::RoutineHandle wait_ = 0;
};

// Shrinks a held touch button a little, with a haptic tap, and lets it grow back on release.
class ButtonScaleFeedback : public engine::Component {
 public:
  engine::Transform* scaleTarget = nullptr;
  glm::vec3 startScale{1};
  glm::vec3 targetScale{0.92f};
  float smoothSpeed = 18;
  bool useUnscaledTime = true;

  void OnPressed();
  void OnReleased();
  glm::vec3 DesiredScale() const { return desired_; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Setup();
  ButtonPressEvents* events_ = nullptr;
  int downHandle_ = 0;
  int upHandle_ = 0;
  bool subscribed_ = false;
  bool setUp_ = false;
  glm::vec3 desired_{1};
};

}  // namespace game::ZivuZazarave

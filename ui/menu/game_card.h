#pragma once

#include <string>

#include <glm/glm.hpp>

#include "core/app/game_phase.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/tween.h"

namespace engine {
class Animator;
class SceneObject;
class VideoPlayer;
}  // namespace engine
namespace engine::ui {
class Graphic;
class Image;
class Text;
class Typewriter;
}  // namespace engine::ui

namespace game {

class GameData;
class GameManager;

// One card of the game carousel: picture over a preview video, the game's name and player
// range, and a selection look driven by its animator's "Open" / "Close" bools.
class GameCard : public engine::Component {
 public:
  GameData* gameData = nullptr;
  GameManager* gm = nullptr;
  engine::ui::Text* gameNameText = nullptr;
  engine::ui::Text* playerCountText = nullptr;
  engine::ui::Image* gameImage = nullptr;
  engine::Animator* anim = nullptr;
  engine::VideoPlayer* player = nullptr;
  engine::ui::Typewriter* gameNameTypeWriter = nullptr;
  engine::ui::Typewriter* gamePlayerAmountTypeWriter = nullptr;
  glm::vec2 gameNameNormalPos{0};
  glm::vec2 playerCountTextNormalPos{0};
  engine::SceneObject* lockedGameIndicator = nullptr;
  float gameNameDuration = 0.2f;
  float fadeDuration = 0.4f;
  float fadeDelay = 0.05f;
  float firstFrameTimeout = 1;
  bool isFocus = false;
  bool didSetGameData = false;
  bool didShowTypewriterAnimation = false;
  bool _pendingFocusApply = false;
  bool _subscribed = false;
  bool _waitingFirstFrame = false;
  bool _gotFirstFrame = false;
  engine::Tween fadeTween;
  engine::RoutineHandle _playCo = 0;

  void Configure(GameData* data);
  void OnFocusChange(bool focus);
  void SetSelected(bool isSelected);

  // Typewriter speed that types `text` in about `duration` seconds.
  static float CalculateTypewriterSpeedForDuration(const std::string& text, float duration);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ApplyFocus();
  void CleanUp();
  void KillFade();
  void StopPreview();
  bool PlayerActive() const;
  engine::Routine PlayPreview();
  void OnPhase(GamePhase phase);
  void Unsubscribe();

  GameManager* subscribedTo_ = nullptr;
  engine::Event<GamePhase>::Handle phaseHandle_ = 0;
  engine::Event<engine::VideoPlayer&>::Handle frameHandle_ = 0;
};

// The card's selection look: reads the animator's "Open" bool each frame and fades and
// scales `frame` in or out when it changes.
class GameCardSelectionLook : public engine::Component {
 public:
  engine::Animator* anim = nullptr;
  engine::ui::Graphic* frame = nullptr;
  float duration = 0.2f;

 protected:
  void Update() override;

 private:
  int shown_ = -1;
};

}  // namespace game

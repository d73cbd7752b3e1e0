#pragma once

#include <vector>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/component.h"

namespace engine {
class Animator;
class SceneObject;
namespace ui {
class Canvas;
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class PlayerVoiceLevelTracker;
class VeltroLiveTargetReplicator;

enum class CallButtonYPosition { Top = 0, Middle = 1, Bottom = 2 };

// The local player's call button and its fold-out: join or leave the call, mute or unmute (or
// first ask for the microphone permission). It only sends wishes to the host through the local
// player's own call object.
class UI_CallControlPanel : public engine::Component {
 public:
  static UI_CallControlPanel* I();

  engine::SceneObject* holder = nullptr;
  engine::Animator* buttonAnim = nullptr;
  // Shown while the panel is open (the fold-out's look; the animator keeps "isOpen").
  engine::SceneObject* foldOut = nullptr;
  engine::ui::RectTransform* rect = nullptr;
  std::vector<float> callButtonYPossesByEnum{0, 0, 0};
  engine::ui::RectTransform* panelBounds = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  engine::ui::Text* callButtonText = nullptr;
  engine::SceneObject* clientJoinCallImage = nullptr;
  engine::SceneObject* clientLeaveCallImage = nullptr;
  engine::ui::Text* micText = nullptr;
  engine::SceneObject* micOpenImage = nullptr;
  engine::SceneObject* micClosedImage = nullptr;
  engine::SceneObject* micPermissionMark = nullptr;
  engine::SceneObject* permissionProblemMark = nullptr;

  VeltroLiveTargetReplicator* playerVideo = nullptr;
  PlayerVoiceLevelTracker* playerVoice = nullptr;
  bool isReady = false;
  bool isOpen = false;
  bool closeRequested = false;
  bool localMicState = false;
  bool localVideoState = false;
  bool localInCallState = false;

  void ConfigAndOpenPanel(VeltroLiveTargetReplicator* player, PlayerVoiceLevelTracker* voice);
  void ClosePanel();
  void SetCallButtonYPosition(CallButtonYPosition position);

  void OnClickOpenButton();
  void OnClickEndCallButton();
  void OnClickMicButton();
  void OnClickVideoButton() {}

  void SyncLocalStatesFromServer();
  void UpdateCallButtonLocal();
  void UpdateMicButtonLocal();
  void ConfigPermissionIcons();

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  bool CanAct() const;
  void SetOpenLook(bool open);
  void Subscribe();
  void Unsubscribe();
  void OnReturnedFromAppSettings(bool camera, bool microphone);

  PhaseSubscription phases_;
  void* permissionsSubscribedTo_ = nullptr;
  int permissionsHandle_ = 0;
  bool started_ = false;
};

}  // namespace game

/*
 * Runs the local player's call button and fold-out. ConfigAndOpenPanel supplies the player's
 * objects and ClosePanel takes them away; the click handlers do nothing without them. The local
 * state flags are copies: a click flips one, sends it by RPC and redraws at once without waiting
 * for an answer, and a click on the open button rereads them from the networked call state. A tap
 * outside the open panel is noted in Update and carried out in LateUpdate.
 */
#include "call/ui_call_control_panel.h"

#include "call/app_permission_manager.h"
#include "call/networked_video_call_controller.h"
#include "call/player_voice_level_tracker.h"
#include "call/veltro_live_target_replicator.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"

namespace game {

namespace {

// A null object is skipped, so parts of the panel may be left unset.
void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

void LightHaptic(engine::App& app) {
  app.GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

}  // namespace

UI_CallControlPanel* UI_CallControlPanel::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<UI_CallControlPanel>() : nullptr;
}

void UI_CallControlPanel::Awake() {
  // The first instance keeps the place; a later one does not replace it.
  if (!GetApp().Singleton<UI_CallControlPanel>()) GetApp().SetSingleton<UI_CallControlPanel>(this);
}

void UI_CallControlPanel::Start() {
  started_ = true;
  Subscribe();
}

void UI_CallControlPanel::OnEnable() {
  // An enable that comes before Start does nothing, as Start makes the first subscription; later
  // enables restore what OnDisable removed.
  if (started_) Subscribe();
}

void UI_CallControlPanel::OnDisable() {
  Unsubscribe();
}

void UI_CallControlPanel::Subscribe() {
  phases_.Subscribe("UI_CallControlPanel", [this](GamePhase phase) {
    if (phase == GamePhase::Lobby) SetCallButtonYPosition(CallButtonYPosition::Bottom);
  });
  AppPermissionManager* permissions = AppPermissionManager::I();
  // The remembered manager keeps the handler from being added twice.
  if (permissions && !permissionsSubscribedTo_) {
    permissionsSubscribedTo_ = permissions;
    permissionsHandle_ = permissions->OnReturnedFromAppSettings.Add(
        [this](bool camera, bool microphone) { OnReturnedFromAppSettings(camera, microphone); });
  }
}

void UI_CallControlPanel::Unsubscribe() {
  phases_.Unsubscribe();
  // The stored pointer is only compared, not followed. The handle belongs to that one manager, so
  // if it is gone or replaced there is nothing to remove.
  if (permissionsSubscribedTo_ && permissionsSubscribedTo_ == AppPermissionManager::I())
    AppPermissionManager::I()->OnReturnedFromAppSettings.Remove(permissionsHandle_);
  permissionsSubscribedTo_ = nullptr;
}

void UI_CallControlPanel::ConfigAndOpenPanel(VeltroLiveTargetReplicator* player,
                                             PlayerVoiceLevelTracker* voice) {
  // Set before the redraws below, since the call button shows neither image without a player.
  playerVideo = player;
  playerVoice = voice;
  Show(holder, true);
  isReady = true;
  ConfigPermissionIcons();
  UpdateCallButtonLocal();
  UpdateMicButtonLocal();
}

// Clearing playerVideo makes later clicks do nothing through CanAct, and dropping closeRequested
// keeps an old tap from closing a panel opened afterwards.
void UI_CallControlPanel::ClosePanel() {
  playerVideo = nullptr;
  playerVoice = nullptr;
  Show(holder, false);
  isReady = false;
  isOpen = false;
  closeRequested = false;
  SetOpenLook(false);
}

void UI_CallControlPanel::SetCallButtonYPosition(CallButtonYPosition position) {
  const size_t i = static_cast<size_t>(position);
  // A list too short for the position leaves the button where it is: Bottom is index 2 and needs
  // three entries.
  if (!rect || i >= callButtonYPossesByEnum.size()) return;
  rect->SetAnchoredPosition({rect->AnchoredPosition().x, callButtonYPossesByEnum[i]});
}

void UI_CallControlPanel::SetOpenLook(bool open) {
  if (buttonAnim) buttonAnim->SetBool("isOpen", open);
  Show(foldOut, open);
}

bool UI_CallControlPanel::CanAct() const {
  return NetworkedVideoCallController::I() && playerVideo;
}

// Only reads the states; the caller has to redraw the buttons.
void UI_CallControlPanel::SyncLocalStatesFromServer() {
  NetworkedVideoCallController* call = NetworkedVideoCallController::I();
  if (!call || !playerVideo) return;
  const int id = playerVideo->playerID;
  localMicState = call->GetPlayerMicState(id);
  localVideoState = call->GetPlayerVideoState(id);
  // The host reads its own entry as a client does.
  localInCallState = call->GetInCallState(id);
}

void UI_CallControlPanel::OnClickOpenButton() {
  if (!CanAct()) return;
  LightHaptic(GetApp());
  isOpen = !isOpen;
  // Runs on folding in as well as out, so either click corrects copies that differ from the call's
  // state.
  SyncLocalStatesFromServer();
  UpdateCallButtonLocal();
  UpdateMicButtonLocal();
  SetOpenLook(isOpen);
}

void UI_CallControlPanel::OnClickEndCallButton() {
  if (!CanAct()) return;
  LightHaptic(GetApp());
  // This button joins as well as leaves. While no call is live, nothing is flipped or sent.
  if (NetworkedVideoCallController::I()->IsCallLive) {
    localInCallState = !localInCallState;
    playerVideo->RPC_OnInCallStateChange(playerVideo->playerID, localInCallState);
  }
  UpdateCallButtonLocal();
}

void UI_CallControlPanel::UpdateCallButtonLocal() {
  Show(clientJoinCallImage, false);
  Show(clientLeaveCallImage, false);
  if (!playerVideo) return;
  Show(localInCallState ? clientLeaveCallImage : clientJoinCallImage, true);
  if (callButtonText) callButtonText->text = localInCallState ? "Leave<br>Call" : "Join<br>Call";
}

// Without the permission a click asks for it and leaves the mute state alone, so after granting it
// the player clicks again to toggle the microphone.
void UI_CallControlPanel::OnClickMicButton() {
  if (!CanAct()) return;
  AppPermissionManager* permissions = AppPermissionManager::I();
  if (permissions && permissions->HasMicrophonePermission()) {
    LightHaptic(GetApp());
    localMicState = !localMicState;
    playerVideo->RPC_OnMicStateChanged(playerVideo->playerID, localMicState);
    UpdateMicButtonLocal();
    return;
  }
  if (!permissions) return;
  StartRoutine(permissions->RequestMicrophonePermission([this](bool granted) {
    // playerVoice is read when the answer comes, because the panel may have been closed while the
    // question was open.
    if (granted && playerVoice) playerVoice->ConfigRecorder();
    ConfigPermissionIcons();
  }));
}

void UI_CallControlPanel::UpdateMicButtonLocal() {
  if (micText) micText->text = "Mic";
  Show(micOpenImage, localMicState);
  Show(micClosedImage, !localMicState);
}

// Asks the platform directly when there is no permission manager.
void UI_CallControlPanel::ConfigPermissionIcons() {
  AppPermissionManager* permissions = AppPermissionManager::I();
  const bool missing =
      permissions ? !permissions->HasMicrophonePermission()
                  : !GetApp().GetPlatform().Permissions().IsGranted(engine::Permission::Microphone);
  Show(permissionProblemMark, missing);
  Show(micPermissionMark, missing);
}

void UI_CallControlPanel::OnReturnedFromAppSettings(bool, bool microphone) {
  if (!NetworkedVideoCallController::I() || !playerVideo) return;
  if (microphone && playerVoice) playerVoice->ConfigRecorder();
  // Refreshed whatever the answer, so a permission withdrawn in the settings brings the marks
  // back.
  ConfigPermissionIcons();
}

void UI_CallControlPanel::Update() {
  if (!isOpen || !panelBounds) return;
  const engine::Input& input = GetApp().GetInput();
  std::vector<engine::Pointer> touches = input.Touches();
  glm::vec2 point;
  if (!touches.empty()) {
    // Only the first touch counts, and only in the frame it begins, so a finger that slides out of
    // the panel does not close it. While there are touches the mouse is not looked at.
    if (touches.front().phase != engine::PointerPhase::Began) return;
    point = touches.front().position;
  } else if (input.GetMouseButtonDown(0)) {
    point = input.MousePosition();
  } else {
    return;
  }
  engine::Camera* camera = canvas ? canvas->EventCamera() : nullptr;
  if (!engine::ui::RectangleContainsScreenPoint(*panelBounds, point, camera)) closeRequested = true;
}

void UI_CallControlPanel::LateUpdate() {
  if (!closeRequested) return;
  closeRequested = false;
  isOpen = false;
  SetOpenLook(false);
}

}  // namespace game

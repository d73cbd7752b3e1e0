#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/platform_permissions.h"
#include "engine/routine.h"

namespace game {

class PermissionPopupView;

enum class AppPermissionType { Camera = 0, Microphone = 1 };

// Asks the operating system for the camera and microphone permissions, one request at a time,
// shows the popup when a request is refused, and notices the return from the app's settings
// page.
class AppPermissionManager : public engine::Component {
 public:
  static AppPermissionManager* I();

  engine::Event<bool, bool> OnReturnedFromAppSettings;  // camera granted, microphone granted

  PermissionPopupView* popupView = nullptr;
  std::string cameraPopupMessage =
      "Camera access is required for video. You can close this popup or enable camera access "
      "from Settings.";
  std::string microphonePopupMessage =
      "Microphone access is required for voice chat. You can close this popup or enable "
      "microphone access from Settings.";

  bool requestInProgress = false;
  bool waitingForSettingsReturn = false;
  bool appLeftAfterOpeningSettings = false;

  static std::string_view GetAndroidPermission(AppPermissionType type);

  bool HasCameraPermission() const { return HasPermission(AppPermissionType::Camera); }
  bool HasMicrophonePermission() const { return HasPermission(AppPermissionType::Microphone); }
  bool HasPermission(AppPermissionType type) const;

  // Routines the caller runs (StartRoutine); onCompleted gets the grant once at the end.
  engine::Routine RequestCameraPermission(std::function<void(bool)> onCompleted = {});
  engine::Routine RequestMicrophonePermission(std::function<void(bool)> onCompleted = {});
  engine::Routine RequestPermission(AppPermissionType type,
                                    std::function<void(bool)> onCompleted = {});

  void OpenAppSettings();

 protected:
  void Awake() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

 private:
  void ShowDeniedPopup(AppPermissionType type);
  void NoteActive(bool active);
};

}  // namespace game

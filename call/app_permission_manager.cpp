/*
 * Takes a permission request from the check of the present grant, through the system's question,
 * to the caller's callback, with requests queueing on one shared flag. A refusal shows a popup
 * whose settings action starts a second path: two more flags record that the app left and came
 * back, and then listeners get both grants afresh. Focus and pause changes both feed that path
 * through NoteActive.
 */
#include "call/app_permission_manager.h"

#include "call/permission_popup_view.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/task.h"

namespace game {

namespace {

// Everything but Camera maps to Microphone, here and in GetAndroidPermission, so a new type needs
// its own case in both.
engine::Permission SystemPermission(AppPermissionType type) {
  return type == AppPermissionType::Camera ? engine::Permission::Camera
                                           : engine::Permission::Microphone;
}

// Clears the in-progress flag however the request ends (also when its caller goes away).
struct RequestGuard {
  AppPermissionManager* manager;
  ~RequestGuard() { manager->requestInProgress = false; }
};

}  // namespace

AppPermissionManager* AppPermissionManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<AppPermissionManager>() : nullptr;
}

void AppPermissionManager::Awake() {
  engine::App& app = GetApp();
  // A second instance removes its whole object and returns before registering, so the first stays
  // the singleton.
  if (auto* existing = app.Singleton<AppPermissionManager>(); existing && existing != this) {
    app.Destroy(GetObject());
    return;
  }
  app.SetSingleton<AppPermissionManager>(this);
}

std::string_view AppPermissionManager::GetAndroidPermission(AppPermissionType type) {
  return type == AppPermissionType::Camera ? "android.permission.CAMERA"
                                           : "android.permission.RECORD_AUDIO";
}

bool AppPermissionManager::HasPermission(AppPermissionType type) const {
  return GetApp().GetPlatform().Permissions().IsGranted(SystemPermission(type));
}

engine::Routine AppPermissionManager::RequestCameraPermission(
    std::function<void(bool)> onCompleted) {
  co_await RequestPermission(AppPermissionType::Camera, std::move(onCompleted));
}

engine::Routine AppPermissionManager::RequestMicrophonePermission(
    std::function<void(bool)> onCompleted) {
  co_await RequestPermission(AppPermissionType::Microphone, std::move(onCompleted));
}

engine::Routine AppPermissionManager::RequestPermission(AppPermissionType type,
                                                        std::function<void(bool)> onCompleted) {
  while (requestInProgress) co_await engine::NextFrame();
  // No suspension lies between the loop's last check and this line, so when several waiters wake
  // in one frame, only the first gets through.
  requestInProgress = true;
  bool granted = false;
  {
    RequestGuard guard{this};
    granted = HasPermission(type);
    if (!granted) {
      engine::Task<engine::PermissionAnswer> answer =
          GetApp().GetPlatform().Permissions().Request(SystemPermission(type));
      co_await answer;
      // A faulted or unfinished request counts as a refusal, and Result is read only after both
      // checks.
      granted = answer.IsCompleted() && !answer.IsFaulted() &&
                answer.Result() == engine::PermissionAnswer::Granted;
    }
    if (!granted) ShowDeniedPopup(type);
  }
  // Runs after the guard's scope, so a callback that starts another request finds the flag already
  // cleared.
  if (onCompleted) onCompleted(granted);
}

void AppPermissionManager::ShowDeniedPopup(AppPermissionType type) {
  if (!popupView) return;
  const std::string& message =
      type == AppPermissionType::Microphone ? microphonePopupMessage : cameraPopupMessage;
  popupView->Show(
      message, [] {}, [this] { OpenAppSettings(); });
}

void AppPermissionManager::OpenAppSettings() {
  // Set before the page opens, so a focus or pause change during the call is counted.
  waitingForSettingsReturn = true;
  appLeftAfterOpeningSettings = false;
  if (!GetApp().GetPlatform().Permissions().OpenAppSettings()) return;
  // The page was shown in place (the desktop): the app left it and is back already.
  NoteActive(false);
  // Completes the leave-and-return pair; without the leave before it, this call would be ignored.
  NoteActive(true);
}

void AppPermissionManager::OnApplicationFocus(bool focused) {
  NoteActive(focused);
}

void AppPermissionManager::OnApplicationPause(bool paused) {
  NoteActive(!paused);
}

// Repeated reports are harmless: a second leave sets the same flag, and a second return finds the
// wait already over.
void AppPermissionManager::NoteActive(bool active) {
  if (!waitingForSettingsReturn) return;
  if (!active) {
    appLeftAfterOpeningSettings = true;
    return;
  }
  if (!appLeftAfterOpeningSettings) return;
  // Cleared before the event, so a listener that reopens the settings starts a fresh wait.
  waitingForSettingsReturn = false;
  appLeftAfterOpeningSettings = false;
  OnReturnedFromAppSettings.Invoke(HasCameraPermission(), HasMicrophonePermission());
}

}  // namespace game

/*
 * Shows a message with two buttons and runs the action that belongs to the one pressed. Show
 * stores both actions, and a press or Hide discards them, so each Show leads to one action at
 * most.
 */
#include "call/permission_popup_view.h"

#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace game {

void PermissionPopupView::Init() {
  if (closeButton)
    closeButton->onClick.Add(this, [this] { Press(&PermissionPopupView::closeAction); });
  if (settingsButton)
    settingsButton->onClick.Add(this, [this] { Press(&PermissionPopupView::settingsAction); });
  Hide();
}

void PermissionPopupView::Show(const std::string& message, std::function<void()> onClose,
                               std::function<void()> onSettings) {
  if (messageText) messageText->text = message;
  // Actions left from an earlier Show are replaced without being run.
  closeAction = std::move(onClose);
  settingsAction = std::move(onSettings);
  if (root) root->SetActive(true);
}

void PermissionPopupView::Hide() {
  if (root) root->SetActive(false);
  closeAction = nullptr;
  settingsAction = nullptr;
}

bool PermissionPopupView::IsShown() const {
  return root && root->ActiveInHierarchy();
}

void PermissionPopupView::Press(std::function<void()> PermissionPopupView::*action) {
  // The action is moved out first because Hide clears both. It runs last, so an action that calls
  // Show again leaves the new popup visible.
  std::function<void()> run = std::move(this->*action);
  Hide();
  if (run) run();
}

}  // namespace game

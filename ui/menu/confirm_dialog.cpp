/*
 * Asks one question at a time and runs the callback that belongs to the button pressed. Show
 * stores the callbacks and opens the dialog, the buttons hand theirs to Answer, and Hide closes
 * the dialog and drops both. Awake settles which instance is the shared one before Start wires the
 * buttons and the phase event.
 */
#include "ui/menu/confirm_dialog.h"

#include <exception>
#include <utility>

#include "core/app/game_manager.h"
#include "core/room/screen_hooks.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace game {

ConfirmDialog* ConfirmDialog::I() {
  return ScreenHook<ConfirmDialog>();
}

void ConfirmDialog::Awake() {
  engine::App& app = GetApp();
  if (auto* first = app.Singleton<ConfirmDialog>(); first && first != this) {
    app.Destroy(GetObject());
    return;
  }
  // Stays false on a duplicate, so its Start, should it still run, wires nothing.
  primary_ = true;
  app.SetSingleton<ConfirmDialog>(this);
  Hide();
}

void ConfirmDialog::Start() {
  if (!primary_) return;
  if (yesButton) yesButton->onClick.Add(this, [this] { OnYesClicked(); });
  if (cancelButton) cancelButton->onClick.Add(this, [this] { OnCancelClicked(); });
  if (GameManager* gm = GameManager::I()) {
    subscribedTo_ = gm;
    gm->OnGamePhaseChange.Add(this, [this](GamePhase) { Hide(); });
  }
  Hide();
}

void ConfirmDialog::OnDestroy() {
  // The pointer is used only while it is still the current manager, which may have gone first.
  if (subscribedTo_ && subscribedTo_ == GameManager::I())
    subscribedTo_->OnGamePhaseChange.RemoveAll(this);
}

void ConfirmDialog::Show(const std::string& message, std::function<void()> onYes,
                         std::function<void()> onCancel) {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
  _onYes = std::move(onYes);
  _onCancel = std::move(onCancel);
  if (messageText) messageText->text = message;
  if (root) root->SetActive(true);
  _isShowing = true;
}

void ConfirmDialog::Hide() {
  if (root) root->SetActive(false);
  _isShowing = false;
  _onYes = nullptr;
  _onCancel = nullptr;
}

void ConfirmDialog::OnYesClicked() {
  Answer(_onYes);
}

void ConfirmDialog::OnCancelClicked() {
  Answer(_onCancel);
}

void ConfirmDialog::Answer(std::function<void()>& callback) {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  // Moved out of the member because the callback may itself cause a Hide, for instance by changing
  // the phase, and that would clear the function while it runs.
  std::function<void()> fn = std::move(callback);
  if (fn) {
    // A throwing callback is logged, so the dialog still closes.
    try {
      fn();
    } catch (const std::exception& e) {
      engine::LogError(std::string("ConfirmDialog: callback failed: ") + e.what());
    } catch (...) {
      engine::LogError("ConfirmDialog: callback failed");
    }
  }
  Hide();
}

}  // namespace game

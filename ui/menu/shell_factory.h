#pragma once

#include <vector>

namespace engine {
class SceneObject;
}

namespace game {

class ConfirmDialog;
class DisconnectUI;
class UiBase;
class UiManager;

// The disconnect panel: a dimmed screen with the message, OK and the store button.
DisconnectUI& CreateDisconnectPanel(engine::SceneObject& parent);
// The shared yes/cancel dialog.
ConfirmDialog& CreateConfirmDialog(engine::SceneObject& parent);
// The phase switcher with the gold label in the top-right corner.
UiManager& CreateUiManager(engine::SceneObject& parent, std::vector<UiBase*> phasePanels);

}  // namespace game

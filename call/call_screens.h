#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class PermissionPopupView;
class UI_CallControlPanel;

// The call control panel: the round call button on the left edge with its fold-out (microphone
// and join/leave buttons) and permission marks; hidden until the local player's object spawns.
UI_CallControlPanel& CreateCallControlPanel(engine::SceneObject& canvasRoot);

// The permission popup (hidden), handed to the permission manager when there is one.
PermissionPopupView& CreatePermissionPopup(engine::SceneObject& canvasRoot);

}  // namespace game

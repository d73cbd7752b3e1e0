#pragma once

// The lobby-side screens on the 1080 x 1920 portrait canvas of the main scene.

namespace engine {
class SceneObject;
}
namespace engine::ui {
class RectTransform;
}

namespace game {

class GameSettingsPopUpManager;
class LobbyUIController;
class PartyUIController;
class PlayerCardInspectorController;
class Ui_LevelSelection;
class Ui_Lobby;

struct PartyPanel {
  PartyUIController* controller = nullptr;
  // The screen's top block: the card strip and the invite button ("TopSection").
  engine::ui::RectTransform* topSection = nullptr;
};

// The top block under `parent` (shown with the menu panel): the strip of eight card slots
// ("TopSection/Party/Slot<i>" with "Hole" and "Card") and the lobby's invite button
// ("TopSection/InviteButton"). The controller sits on "PartyUIController" under `controllerParent`,
// which stays active in every phase.
PartyPanel CreatePartyPanel(engine::SceneObject& parent, engine::SceneObject& controllerParent);
// The invite popup ("InvitePopup": "Background", "Frame" with "CodeButton", "ShareButton",
// "PrivateRow/Toggle" and "CloseButton"), wired to `party`.
void CreateInvitePopup(engine::SceneObject& parent, PartyUIController& party);
// The lobby block ("Lobby": "RoomName", "LobbyUI/GameActions/StartButtonHolder",
// "LobbyUI/GameActions/ReadySwitch", "LobbyUI/RateUsActions", "LobbyUI/RequirementError"),
// its controller and the lobby phase panel (on "Lobby"). `topSection` is moved down in the lobby.
Ui_Lobby& CreateLobbyScreen(engine::SceneObject& parent, engine::ui::RectTransform* topSection);
// The self inspector ("SelfInspector") and the other-player inspector ("OtherInspector").
PlayerCardInspectorController& CreatePlayerCardInspectors(engine::SceneObject& parent);
// One settings popup per catalogue game with settings ("GameSettings/<game key>").
GameSettingsPopUpManager& CreateGameSettingsPopUps(engine::SceneObject& parent);
// The paged level panel ("LevelSelection"), closed.
Ui_LevelSelection& CreatePagedLevelSelection(engine::SceneObject& parent, int totalLevels);

}  // namespace game

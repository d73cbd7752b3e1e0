#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class BackButton;
class MenuUIController;
class NetworkConnectingUI;

// The main menu in the bottom third of a 1080 x 1920 portrait canvas (the upper two thirds
// stay free for the game-card carousel): the bottom bar with the matchmaking / play-with-friends
// switch, the expanding play-with-friends panel with host and join, single player, the rejoin
// offer and the rate-us action, and the full-screen join-by-code popup. Under "MainMenu".
MenuUIController& CreateMainMenu(engine::SceneObject& parent);
// The full-screen connecting overlay with its message, spinner, wait clock and cancel button.
// Under "ConnectingOverlay".
NetworkConnectingUI& CreateConnectingOverlay(engine::SceneObject& parent);
// The top-left back arrow ("BackButton") and its yes/no popup ("BackPopup").
BackButton& CreateBackButton(engine::SceneObject& parent);

}  // namespace game

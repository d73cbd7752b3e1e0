#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class CountDownUI;
class HostBackgroundWarningPopUp;
class LeaderBoardManager;
class NetworkLatencyUI;
class Ui_EndGame;
class UI_ContinueByUserConsent;
class Ui_Game;

// The in-game HUD on the main portrait canvas (1080 x 1920 reference), each under `parent`.

// The game panel: Leave (with its confirmation) and the host's level-settings button.
Ui_Game& CreateGamePanel(engine::SceneObject& parent);
// The end screen: winner line, three-place podium, Continue, and the wait line with Leave.
Ui_EndGame& CreateEndScreen(engine::SceneObject& parent);
// The big start countdown.
CountDownUI& CreateCountDown(engine::SceneObject& parent);
// The connection-quality mark at the top of the screen.
NetworkLatencyUI& CreateLatencyMark(engine::SceneObject& parent);
// The popup for a host back from the background.
HostBackgroundWarningPopUp& CreateHostBackgroundPopUp(engine::SceneObject& parent);
// A live scoreboard for the games that keep one: four slots down the left edge.
LeaderBoardManager& CreateLeaderBoard(engine::SceneObject& parent);
// A strip of consent pictures along the bottom of the screen.
UI_ContinueByUserConsent& CreateContinueConsentStrip(engine::SceneObject& parent);

}  // namespace game

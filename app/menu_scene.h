#pragma once

namespace engine {
class App;
}

namespace game {

// The screens of the main scene on one portrait canvas (1080 x 1920 reference, matching
// height): the tiled background, the gold label, the menu panel with the game-card carousel, the
// main menu (with the settings button) and the party cards, the lobby block, the back button, the
// game panel, the latency mark, the end screen, the countdown, the call panel, the in-game
// settings gear, the invite popup, the game-settings popups, the player-card inspectors, the
// settings panel, the onboarding flow, toasts, the connecting overlay, the host-background popup,
// the disconnect panel, the confirmation dialog and the permission popup, in drawing order.
void BuildMenuScreens(engine::App& app);

// What the boot scene shows: the app's name and a loading mark.
void BuildBootScreen(engine::App& app);

// The screens of both scenes, on an App whose scenes are registered (RegisterAppScenes) and
// whose session manager is built first.
void AddScreens(engine::App& app);

}  // namespace game

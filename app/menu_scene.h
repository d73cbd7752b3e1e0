#pragma once

namespace engine {
class App;
}

namespace game {

// The screens of the main scene on one portrait canvas (1080 x 1920 reference, matching
// height): the tiled background, the menu panel with the game-card carousel, the main menu and
// the party cards, the lobby block, the back button, the gold label, the invite popup, the
// game-settings popups, the player-card inspectors, toasts, the connecting overlay, the
// disconnect panel and the confirmation dialog, in drawing order.
void BuildMenuScreens(engine::App& app);

}  // namespace game

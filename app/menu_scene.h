#pragma once

namespace engine {
class App;
}

namespace game {

// The screens of the main scene on one portrait canvas (1080 x 1920 reference, matching
// height): the menu panel with the tiled background, the game-card carousel and the main
// menu, the back button, the game panel, the latency mark, the end screen, the gold label,
// the countdown, toasts, the connecting overlay, the host-background popup, the disconnect
// panel and the confirmation dialog, in drawing order.
void BuildMenuScreens(engine::App& app);

}  // namespace game

#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class GameCardsUIController;

// Builds the game carousel under `parent` (a node of a 1080 x 1920 portrait canvas): the
// "GameCards" node with the controller and its scroll, and below "GameCards/Holder" the
// cards ("Cards/Card0".. one per catalogue entry), the full-width "DragArea", the pager
// "Dots" and the "HintHand".
GameCardsUIController& CreateGameCardsCarousel(engine::SceneObject& parent);

}  // namespace game

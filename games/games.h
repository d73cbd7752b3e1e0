#pragma once

namespace engine {
class App;
}

namespace game {

// Registers every mini-game that can be played on this peer (each peer registers the same).
void RegisterGames(engine::App& app);

}  // namespace game

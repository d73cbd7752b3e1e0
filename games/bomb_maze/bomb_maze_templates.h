#pragma once

namespace engine {
class App;
}

namespace game::Vadiduriz {

inline constexpr const char* kControllerTemplate = "GC_Vadiduriz";
inline constexpr const char* kPlayerTemplate = "Vadiduriz_PlayerController";
inline constexpr const char* kBombTemplate = "Vadiduriz_Bomb";
inline constexpr const char* kRemoteBombTemplate = "Vadiduriz_RemoteBomb";

// Registers the bomb maze's networked templates on this peer (the controller with the game
// logic, the chest spawner, the camera, the light and the game's screen; a seat; the two
// bombs) and names the controller in the catalogue.
void RegisterBombMazeGame(engine::App& app);

}  // namespace game::Vadiduriz

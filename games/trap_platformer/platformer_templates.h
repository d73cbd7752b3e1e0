#pragma once

#include <memory>
#include <string>

namespace engine {
class App;
}

namespace game::ZivuZazarave {

struct LevelLibrary;

inline constexpr const char* kGameKey = "trap_platformer";
inline constexpr const char* kControllerTemplate = "GC_ZivuZazarave";
inline constexpr const char* kPlayerTemplate = "ZivuZazarave_PlayerController";

// The name a level template registers under.
std::string LevelTemplateName(int themeIndex, int levelIndex);

// Registers the platformer's networked templates on this peer (the controller with the game
// logic and its scene, the character, one template per level of the data files) and names the
// controller in the catalogue. The levels are read from the assets' trap_platformer folder;
// refused files are logged as errors and left out.
void RegisterTrapPlatformer(engine::App& app);
// The same with levels of the caller's own (small test levels).
void RegisterTrapPlatformer(engine::App& app, LevelLibrary levels);

// The levels this peer registered (empty before RegisterTrapPlatformer).
const LevelLibrary& RegisteredLevels(engine::App& app);

}  // namespace game::ZivuZazarave

#pragma once

#include <functional>

namespace engine {
class App;
}

namespace game {

inline constexpr int kBootSceneIndex = 0;
inline constexpr int kMainSceneIndex = 1;

// Registers the boot scene (index 0) and the main scene (index 1) on an App.
// Loading the boot scene starts the app: 2 s later it loads the main scene.
void RegisterAppScenes(engine::App& app);

// Scene contents, for callers that build them by hand.
void BuildBootScene(engine::App& app);
void BuildMainScene(engine::App& app);

// Adds a builder that also runs each time the main scene is built, after the
// core managers (for parts that land later: the session manager, ...).
void AddMainSceneBuilder(engine::App& app, std::function<void(engine::App&)> builder);
// The same for the boot scene, after its boot object (what it shows while the app starts).
void AddBootSceneBuilder(engine::App& app, std::function<void(engine::App&)> builder);

}  // namespace game

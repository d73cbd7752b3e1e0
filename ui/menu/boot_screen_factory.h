#pragma once

#include <string>

namespace engine {
class App;
}

namespace game {

// What the boot scene shows while the app starts: the menu's tiled background with the app's
// name and a spinning loading mark under it, on a portrait canvas of its own ("BootCanvas").
void CreateBootScreen(engine::App& app, const std::string& title);

}  // namespace game

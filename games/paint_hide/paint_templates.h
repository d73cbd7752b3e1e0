#pragma once

namespace engine {
class App;
}

namespace game::PaintAndSeek {

inline constexpr const char* kControllerTemplate = "GC_PaintAndSeek";
inline constexpr const char* kHiderTemplate = "PaintHider";
inline constexpr const char* kHunterTemplate = "PaintHunter";

// Registers the game's controller (with its level) and its hider and hunter templates.
void RegisterPaintGame(engine::App& app);

}  // namespace game::PaintAndSeek

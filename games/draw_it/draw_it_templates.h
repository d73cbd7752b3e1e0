#pragma once

namespace engine {
class App;
}

namespace game::DrawIt {

inline constexpr const char* kControllerTemplate = "GC_DrawIt";
inline constexpr const char* kPlayerTemplate = "DrawIt_PlayerController";

// Registers the drawing game's controller and player templates on this peer.
void RegisterDrawItGame(engine::App& app);

}  // namespace game::DrawIt

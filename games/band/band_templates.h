#pragma once

namespace engine {
class App;
}

namespace game::OurBand {

inline constexpr const char* kControllerTemplate = "GC_OurBand";
inline constexpr const char* kPlayerTemplate = "OurBand_PlayerController";

// Registers the band game's networked templates (its controller with the game logic and the
// stage, and the seat controller) on this peer, and names the controller in the catalogue.
void RegisterBandGame(engine::App& app);

}  // namespace game::OurBand

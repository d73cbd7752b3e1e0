/*
 * Supplies empty bodies for the two level-end display hooks, so calling them changes nothing.
 */
#include "games/draw_it/level_end_hooks.h"

#include "engine/app.h"
#include "games/draw_it/game_logic.h"

namespace game::DrawIt {

void NoteContinuePressed(engine::App&, InGameUserDataContainer*) {}

void ShowLevelEndPodium(engine::App&, const std::vector<InGameUserDataContainer*>&) {}

}  // namespace game::DrawIt

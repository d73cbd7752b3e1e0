#pragma once

#include <vector>

namespace engine {
class App;
}

namespace game {
class InGameUserDataContainer;
}

namespace game::DrawIt {

// The HUD's consent strip ticks the player who pressed continue.
void NoteContinuePressed(engine::App& app, InGameUserDataContainer* record);
// The end screen's podium with the level's best (at most three) records.
void ShowLevelEndPodium(engine::App& app, const std::vector<InGameUserDataContainer*>& ranking);

}  // namespace game::DrawIt

#pragma once

namespace engine {
class App;
}

namespace game::DrawIt {

// Stores the progress of the selected theme of the drawing game (the first level not completed
// yet), only when higher than the stored value.
void SaveThemeProgress(engine::App& app, int levelNumber);

}  // namespace game::DrawIt

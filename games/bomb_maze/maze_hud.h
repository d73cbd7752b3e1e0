#pragma once

namespace engine {
class SceneObject;
}

namespace game::Vadiduriz {

class GameLogic;
class StaticFollowCamera;

// The bomb maze's own screen under `owner` (the game's controller): the stick and the bomb
// buttons, the seat cards, the power-up strip, the spectate panel and the name labels. Drawn
// under the shared HUD, so the countdown and the end screen cover it.
void BuildMazeHud(engine::SceneObject& owner, GameLogic& logic, StaticFollowCamera& camera);

}  // namespace game::Vadiduriz

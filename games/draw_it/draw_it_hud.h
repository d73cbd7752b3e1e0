#pragma once

namespace engine {
class SceneObject;
}

namespace game::DrawIt {

class GameLogic;

// The drawing game's screen on the game's object: the drawing panel with the local canvas and
// the tool buttons, the timer, submit, the judging indicator, the reveal's comment and continue,
// the round ranking, the prompt strip and the name labels.
void BuildDrawItHud(engine::SceneObject& gameObject, GameLogic& logic);

}  // namespace game::DrawIt

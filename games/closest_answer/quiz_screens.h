#pragma once

namespace engine {
class SceneObject;
}

namespace game::ClosestAnswer {

class GameFlowManager;
class GameLogic;

// The quiz's screens on a portrait canvas of their own under `owner` (drawn under the HUD): the
// question panel and its progress pips, the fact panel with the next-question button and the
// consent strip, the keypad, the host's settings button, the next-level banner, the level line
// and the name labels. They are wired to `logic` and `flow`.
void BuildQuizScreens(engine::SceneObject& owner, GameLogic& logic, GameFlowManager& flow);

}  // namespace game::ClosestAnswer

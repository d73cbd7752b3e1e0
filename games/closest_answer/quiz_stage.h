#pragma once

#include <glm/glm.hpp>

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace game::ClosestAnswer {

class EnvironmentManager;
class GameLogic;
class PlayerController;
class Trophy;

// Where things stand on the stage (scene content).
struct StageLayout {
  static constexpr float kTableRadius = 4.85f;
  static constexpr float kTableTop = 1;
  static constexpr float kSeatRadius = 6.7f;
  static constexpr float kAnswerRadius = 5.75f;
  static constexpr float kLecternRadius = 5.2f;
  static constexpr float kTrophyRadius = 4;
  static constexpr float kGroundRadius = 11;
};

// The quiz's 3D stage under `owner`: the round table with eight seat parts and their
// lecterns, the sliced ground, the floor, the light and the orbit camera rig. Wires the
// environment to `logic` and returns it.
EnvironmentManager& BuildQuizStage(engine::SceneObject& owner, GameLogic& logic);

// A seat's character and its props on a seat controller's object: the dressed rig with its
// animator and ragdoll, the anvil above it, the win, reset and splat effects and the point
// that holds a won trophy.
void BuildSeatCharacter(engine::SceneObject& seat, PlayerController& controller);

// A trophy under `parent`.
Trophy& MakeTrophy(engine::SceneObject& parent);

}  // namespace game::ClosestAnswer

#pragma once

namespace engine {
class SceneObject;
}

namespace game::Vadiduriz {

class VadidurizPlayerController;

// A seat's object: the controller, its power-ups and network transform, a capsule that moves
// through the maze, and the visual the camera follows: the dressed character with its
// animator and ragdoll, the bombs on its back, the shield and the collect label.
VadidurizPlayerController& BuildSeat(engine::SceneObject& o);

}  // namespace game::Vadiduriz

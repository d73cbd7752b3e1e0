#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/room/network_player_controller.h"
#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"
#include "net/runner_callbacks.h"

namespace engine {
class Animator;
class CharacterController;
class Collider;
class NameTag;
class Rigidbody;
class Transform;
namespace ui {
class OnScreenJoystick;
}
}  // namespace engine

namespace game {
class CharacterModelConfig;
}

namespace game::ClosestAnswer {

class GameFlowManager;
class RagdollController;

// The joystick avatar's input: the wanted walking direction on the ground in world axes, as
// long as the stick's deflection.
struct PopularAnswersInputData {
  glm::vec3 JoystickValue{0};
};

enum class PlayerState : int32_t { Stay = 0, Move = 1, Dead = 2 };

// A character that walks the stage from an on-screen joystick, relative to the camera's
// heading, simulated on the host and its owner; a death RPC knocks it down. Nothing in the
// quiz spawns it.
class JoystickPlayerController : public NetworkPlayerController {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  net::Networked<PlayerState> CurrentPlayerState{this};
  net::Networked<int32_t> PlayerInGameIndex{this};
  float moveSpeed = 4;
  float rotationLerpSpeed = 12;
  // The stick's dead zone and the deflection that gives full speed.
  static constexpr float kDeadZone = 0.15f;
  static constexpr float kFullSpeedDeflection = 0.5f;
  // The largest stick component an owner may send (a deflection is at most 1).
  static constexpr float kMaxStick = 1.5f;

  engine::Animator* animator = nullptr;
  engine::CharacterController* kcc = nullptr;
  engine::Rigidbody* rb = nullptr;
  engine::Collider* mainCollider = nullptr;
  RagdollController* ragdollController = nullptr;
  CharacterModelConfig* characterModelConfig = nullptr;
  // A name label of the world layer; nothing in the quiz sets it.
  engine::NameTag* nameIndicator = nullptr;
  GameFlowManager* _gameFlowManager = nullptr;
  bool isPlayerDead = false;

  // Host to all.
  net::Rpc<> RPC_PlayerDied{this, "RPC_PlayerDied", S::StateAuthority, T::All,
                            [this] { PlayerDied(); }};

  void OnPlayerCharSpawned() override;
  void OnPlayerCharDespawned(net::NetworkRunner* runner, bool hasState) override;
  // The tick's input when there is one (remembered), else the last one remembered.
  bool TryGetEffectiveInput(PopularAnswersInputData& input);
  // Whether an owner's input is a stick vector this avatar can walk by.
  static bool IsUsableInput(const PopularAnswersInputData& input);
  // The speed factor and state for a stick vector (x, z).
  static float SpeedFactor(float deflection);
  // One tick of the avatar with `input`.
  void Simulate(const PopularAnswersInputData& input, float dt);

 protected:
  void FixedUpdateNetwork() override;
  void Update() override;

 private:
  void PlayerDied();
  engine::Routine DeathRoutine();

  PopularAnswersInputData _lastValidHumanInput;
};

// Feeds the runner the joystick avatar's input: the on-screen stick turned by the camera's
// heading.
class InputCollector : public engine::Component, public net::INetworkRunnerCallbacks {
 public:
  engine::ui::OnScreenJoystick* joystick = nullptr;
  engine::Transform* cameraController = nullptr;
  net::NetworkRunner* _runner = nullptr;

  void OnInput(net::NetworkRunner* runner, net::NetworkInput& input) override;
  // The input for a stick (horizontal, vertical) and a camera yaw in degrees.
  static PopularAnswersInputData InputFor(glm::vec2 stick, float cameraYawDegrees);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool registered_ = false;
};

}  // namespace game::ClosestAnswer

#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/room/network_player_controller.h"
#include "engine/routine.h"
#include "games/closest_answer/in_level_state.h"
#include "games/closest_answer/peer_refusals.h"
#include "net/network_behaviour.h"
#include "net/network_object.h"
#include "net/rpc.h"

namespace engine {
class Animator;
class ParticleSystem;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {
class CharacterModelConfig;
}

namespace game::ClosestAnswer {

class ClosestAnswerAiController;
class GameLogic;
class PlayerNameIndicator;
class RagdollController;

// One seat at the quiz table, a player's or a bot's: carries the answer RPCs from the player's
// keypad to the round logic and acts each question out on every peer (walk to the answer
// platform, press, walk back; cheer for a win, an anvil for anything else).
class PlayerController : public NetworkPlayerController {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  // Written by the host before the spawn.
  net::Networked<int32_t> PlayerInGameIndex{this};
  net::Networked<glm::vec3> SpawnPos{this};
  net::Networked<glm::quat> SpawnRot{this, glm::quat(1, 0, 0, 0)};
  net::Networked<bool> isAi{this};
  // Host: an answer was handed in for the current question.
  net::Networked<bool> HasSubmittedAnswer{this};

  float walkSpeed = 1.5f;
  float pressAnimDuration = 1;
  // The anvil starts this far above the seat.
  float anvilDropHeight = 13;

  CharacterModelConfig* characterModelConfig = nullptr;
  engine::Animator* animator = nullptr;
  // The visible character model (hidden while flattened).
  engine::SceneObject* characterModel = nullptr;
  engine::Transform* anvilTransform = nullptr;
  engine::Transform* anvilLandPosition = nullptr;
  engine::ParticleSystem* winParticle = nullptr;
  engine::ParticleSystem* playerResetParticle = nullptr;
  engine::ParticleSystem* splatDieParticle = nullptr;
  engine::Transform* TrophyHoldParent = nullptr;

  GameLogic* _gameLogic = nullptr;
  RagdollController* _ragdollController = nullptr;
  engine::Transform* answerAreaTarget = nullptr;
  PlayerNameIndicator* nameIndicator = nullptr;
  ClosestAnswerAiController* _aiController = nullptr;

  bool _isAtPlatform = false;
  bool _isReturning = false;
  bool isDeadLastRound = false;

  // Input authority to all: the player's answer (the host sends on only one it took).
  net::Rpc<float> RPC_SubmitAnswer{this, "RPC_SubmitAnswer", S::InputAuthority, T::All,
                                   [this](float value, const net::RpcInfo& info) {
                                     return SubmitAnswer(value, Object()->InputAuthority(), info);
                                   }};
  // Host to all: a bot's answer.
  net::Rpc<float, net::PlayerRef> RPC_AiSubmitAnswer{
      this, "RPC_AiSubmitAnswer", S::StateAuthority, T::All,
      [this](float value, net::PlayerRef player, const net::RpcInfo& info) {
        return SubmitAnswer(value, player, info);
      }};
  // Input authority to all: a key of the keypad was pressed.
  net::Rpc<> RPC_NumpadButtonPressed{this, "RPC_NumpadButtonPressed", S::InputAuthority, T::All,
                                     [this] { NumpadButtonPressed(); }};

  void OnPlayerCharSpawned() override;
  void OnPlayerCharDespawned(net::NetworkRunner* runner, bool hasState) override;

  // The animator's parameters.
  static constexpr const char* kIsWalking = "isWalking";
  static constexpr const char* kPress = "Press";
  static constexpr const char* kPlayerWon = "playerWon";

  void ResetPlayer();
  void ResetAnvil();
  void PlayAnvilAnimation();
  bool IsWalking() const;
  bool IsCharacterShown() const;

 protected:
  void Update() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  void GameLogicOnOnPlayerRankReveal(net::PlayerRef player, int rank);
  net::RpcResult SubmitAnswer(float value, net::PlayerRef player, const net::RpcInfo& info);
  void NumpadButtonPressed();
  void ReplaceRoutine(engine::Routine routine);
  engine::Routine WalkToPlatformAndWait();
  engine::Routine PunchThenReturn();
  engine::Routine ReturnToSpawnInternal();
  engine::Routine WinLoseAnimationDelay(bool win);
  void RotateTowards(const glm::vec3& target);
  void PlaceAtSpawn();
  void Unsubscribe();

  engine::RoutineHandle currentRoutine_ = 0;
  engine::RoutineHandle winAndLoseRoutine_ = 0;
  int stateHandle_ = 0;
  int rankHandle_ = 0;
  // This question's answer RPC has been acted on here.
  bool pressedThisQuestion_ = false;
  PeerRefusals refusals_;
};

}  // namespace game::ClosestAnswer

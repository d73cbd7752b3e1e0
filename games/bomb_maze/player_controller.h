#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "core/room/network_player_controller.h"
#include "engine/physics/physics_types.h"
#include "games/bomb_maze/input_data.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace engine {
class CharacterAnimator;
class CharacterController;
class SceneObject;
class Transform;
struct ControllerHit;
}  // namespace engine

namespace game {
class CharacterModelConfig;
}

namespace game::Vadiduriz {

class BombBase;
class GameLogic;
class PlayerBackItem;
class PlayerNameIndicator;
class PlayerPowerUpManager;
class PowerUpCollectIndicatorUI;
class RagdollController;
class TerrainTextureManager;
class VadidurizAiController;

// One seat of the bomb maze, a player's or a bot's. The host moves it from its input, places and
// detonates its bombs and kills it in a hazard; every peer animates it, shows the bombs it
// carries and its shield, and plays its death.
class VadidurizPlayerController : public NetworkPlayerController, public engine::ITriggerListener {
 public:
  static constexpr const char* kPlayerTag = "Player";
  // Below this joystick length the character stands.
  static constexpr float kDeadZone = 0.15f;

  // --- Networked (written by the host; IsAI and inGamePlayerIndex before the spawn)
  net::Networked<int32_t> currentSpawnedBombCount{this};
  net::Networked<bool> HasBomb{this, &VadidurizPlayerController::HasBombUpdated};
  net::Networked<PlayerState> CurrentPlayerState{this};
  net::Networked<bool> IsAI{this};
  net::Networked<int32_t> inGamePlayerIndex{this};
  net::Networked<net::NetworkButtons> ButtonsPrevious{this};

  // --- Set-up data
  float moveSpeed = 4.2f;
  float rotationLerpSpeed = 12;
  engine::CharacterController* kcc = nullptr;
  engine::CharacterAnimator* animator = nullptr;
  // The smoothed visual the camera follows.
  engine::Transform* interpolationTarget = nullptr;
  std::vector<PlayerBackItem*> bombModels;
  PlayerPowerUpManager* powerUps = nullptr;
  engine::SceneObject* shieldEffect = nullptr;
  RagdollController* ragdollController = nullptr;
  CharacterModelConfig* characterModelConfig = nullptr;
  engine::SceneObject* characterRoot = nullptr;
  PowerUpCollectIndicatorUI* powerUpCollectIndicatorUI = nullptr;
  // A bot's brain, or the local player's when a bot plays for it.
  VadidurizAiController* aiController = nullptr;

  // --- Run-time state
  PlayerNameIndicator* nameIndicator = nullptr;
  GameLogic* gameLogic = nullptr;
  TerrainTextureManager* terrainManager = nullptr;
  // The game logic lives on another object, which may go first.
  std::weak_ptr<int> logicLife;
  // Host: this player's live bombs.
  std::vector<BombBase*> spawnedBombs;
  bool isPlayerDead = false;
  bool triggerPlaceBomb = false;

  // --- RPCs (host to all)
  net::Rpc<> RPC_PlaceBombTriggered{this, "RPC_PlaceBombTriggered", net::RpcSources::StateAuthority,
                                    net::RpcTargets::All, [this] { PlaceBombTriggered(); }};
  net::Rpc<> RPC_PlayerDied{this, "RPC_PlayerDied", net::RpcSources::StateAuthority,
                            net::RpcTargets::All, [this] { PlayerDied(); }};

  void OnPlayerCharSpawned() override;
  void OnPlayerCharDespawned(net::NetworkRunner* runner, bool hasState) override;

  // Host: places a bomb at the character's position rounded to whole units.
  void SpawnBomb(const glm::vec3& pos);
  bool HasBombToSpawn();
  void RecomputeBombStateAndUI();
  void RefreshBombModels();
  void HandleButtons(int availableBombs);
  bool IsThereBombInCurrentCell() const;
  bool TryGetEffectiveInput(VadidurizInputData& input);
  // Host: one of this player's bombs went (exploded, or removed otherwise): its slot is free.
  void OnOwnBombGone();
  // Host: kicks the bomb `bombId` along the character's facing, when it may.
  void TryKickBomb(int bombId);
  // Where the character stands (its feet).
  glm::vec3 CharacterPosition() const;
  bool IsLocalPlayer() const;
  int ShownBombModels() const { return _lastShownAvailable; }

  // The joystick's speed factor: full from half deflection on.
  static float SpeedFactor(float magnitude);
  // The velocity the character moves at for a move direction, zero in the dead zone.
  static glm::vec3 MoveVelocity(const glm::vec3& direction, float moveSpeed);

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

 protected:
  void FixedUpdateNetwork() override;
  void Update() override;

 private:
  void PlaceBombTriggered();
  void PlayerDied();
  void HasBombUpdated();
  engine::Routine FallRoutine();
  void OnContact(engine::Collider& other);
  void OnControllerHit(const engine::ControllerHit& hit);
  void DebugKeys();
  // False (with the logic forgotten) once the game logic is gone.
  bool HasLogic();

  int _lastShownAvailable = -1;
  VadidurizInputData _lastValidHumanInput;
  bool subscribed_ = false;
};

}  // namespace game::Vadiduriz

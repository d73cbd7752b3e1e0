/*
 * Declares the hider's tuning values, scene references, networked state and RPCs on top of
 * BasePaintPlayerController, whose hooks it overrides. PoseIndex, CurrentAnimState and isDead are
 * shared between peers, and the first two call back into the animator when they change. Requests
 * go from the owner through the RPCs, while climbing state and animation damping are kept per peer
 * and are not replicated.
 */
#pragma once

#include <array>
#include <string>

#include <glm/glm.hpp>

#include "engine/physics/physics_types.h"
#include "games/paint_hide/base_paint_player_controller.h"
#include "games/paint_hide/game_logic.h"
#include "net/rpc.h"

namespace engine {
class Animator;
class MeshRenderer;
class ParticleSystem;
}  // namespace engine

namespace game::PaintAndSeek {

class HiderCameraController;
class HiderNetworkPainter;

// Sent over the network and also compared as an int with lastAppliedProxyAnimationState_, where -1
// means nothing applied yet, so no state may use -1.
enum class HiderAnimationState : uint8_t {
  Idle = 0,
  Moving = 1,
  Airborne = 2,
  ClimbingIdle = 3,
  ClimbingMoving = 4,
  Posing = 5
};

// The third-person hider: walks, turns toward its movement, jumps, climbs walls, strikes
// poses, paints itself in paint mode, vanishes from the others' view at the disappear moment
// and is frozen and shown again when hunting starts; dies when shot.
class HiderPlayerController : public BasePaintPlayerController {
 public:
  // Speed at full input. It also scales the animator's speed parameter, so changing it shifts
  // which blend the animator picks.
  float moveSpeed = 5;
  // A rate for closing the remaining angle, not degrees per second: at 60 ticks a second, 12
  // closes a fifth of it each tick.
  float rotationSpeed = 12;
  float jumpImpulse = 7;
  // For a model whose front points along -Z: adds half a turn to the facing angle.
  bool invertVisualForward = false;
  // These have to match the parameter names in the animator's own setup, since they are looked up
  // by string.
  std::string speedParameter = "Speed", groundedParameter = "IsGrounded",
              climbingParameter = "IsClimbing", jumpTriggerParameter = "Jump",
              poseParameter = "Pose";
  // Smoothing time in seconds; smaller values follow the input faster, and zero is tolerated
  // because the divisor has a lower limit.
  float speedDampTime = 0.08f;
  // Poses offered (1..poseCount); other indices are refused.
  int poseCount = 6;

  // Wall climbing.
  bool climbEnabled = true;
  // A bit mask with every layer set except layer 2.
  uint32_t climbableLayers = ~engine::LayerBit(2);
  float climbProbeRadius = 0.25f;
  float climbLowerProbeHeight = 0.35f;
  float climbUpperProbeHeight = 1.55f;
  float climbProbeDistance = 0.65f;
  float climbDetachDistance = 0.85f;
  float climbSpeed = 3.5f;
  float climbStickSpeed = 1.2f;
  float climbDirectionDot = 0.35f;
  float maxWallNormalY = 0.25f;
  float climbJumpCooldown = 0.6f;
  static constexpr float ClimbProbeBackstep = 0.15f;

  // If left null, it is searched for at spawn under visualRoot, or under this object when there is
  // no visualRoot.
  engine::Animator* animator = nullptr;
  HiderNetworkPainter* networkPainter = nullptr;
  engine::Transform* normalModeCameraTarget = nullptr;
  engine::Transform* paintModeCameraTarget = nullptr;
  engine::MeshRenderer* playerRenderer = nullptr;
  engine::ParticleSystem* dieSplatEffect = nullptr;
  engine::ParticleSystem* HideEffect = nullptr;

  // Zero means no pose; 1 to poseCount name one.
  net::Networked<int32_t> PoseIndex{this, &HiderPlayerController::OnPoseChanged};
  net::Networked<HiderAnimationState> CurrentAnimState{
      this, &HiderPlayerController::OnCurrentAnimationStateChanged};
  net::Networked<bool> isDead{this};

  // Setting a pose runs on all peers so that each shows it without waiting for replication.
  // Leaving one goes to the state authority alone, and the others learn of it from PoseIndex.
  net::Rpc<int32_t> RPC_SetPose{this, "RPC_SetPose", net::RpcSources::InputAuthority,
                                net::RpcTargets::All,
                                [this](int32_t p) { return SetPoseReceived(p); }};
  net::Rpc<> RPC_ExitPoseByJump{this, "RPC_ExitPoseByJump", net::RpcSources::InputAuthority,
                                net::RpcTargets::StateAuthority, [this] { ExitPoseReceived(); }};
  net::Rpc<> RPC_OnHiderKilled{this, "RPC_OnHiderKilled", net::RpcSources::StateAuthority,
                               net::RpcTargets::All, [this] { Killed(); }};

  // State, local to each simulating peer.
  bool isClimbing = false;
  glm::vec3 climbWallNormal{0, 0, 1};
  // Seconds left after a wall jump. The countdown can end slightly below zero, so test it with > 0
  // rather than against zero.
  float climbCooldownRemaining = 0;

  void SetPose(int poseIndex);
  void ExitPoseByJump();
  void SetPaintMode(bool enabled);
  bool IsPaintMode() const { return isPaintMode_; }
  bool IsPosing() const { return PoseIndex > 0; }
  // True on a peer that neither owns nor hosts this hider. The host is not a proxy even for
  // another player's hider, because it simulates that hider itself.
  bool IsAnimationProxy() const { return !HasInputAuthority() && !HasStateAuthority(); }

  // Both velocity and impulse are in-out values: the caller fills them first and passes the
  // altered results on to the character controller.
  void ApplyClimbMovement(const glm::vec3& move, glm::vec3& velocity, float& impulse);
  void StopClimbing();
  HiderAnimationState ResolveCurrentAnimationState(const glm::vec3& move, const glm::vec3& velocity,
                                                   bool jumped) const;
  void ApplyProxyAnimationState(HiderAnimationState state, bool force);

 protected:
  void OnPaintPlayerSpawned() override;
  void OnPaintPlayerDespawned() override;
  void TickPlayer(const PaintHideAndSeekInputData& input) override;
  void EnableLocalObjects() override;
  void DisableLocalObjects() override;

 private:
  bool TryFindClimbWall(const glm::vec3& direction, float distance, engine::RaycastHit& best);
  void CheckClimbProbeHeight(const glm::vec3& direction, float reach, float height,
                             engine::RaycastHit& best, float& bestDistance);
  void SetClimbWall(const glm::vec3& normal);
  void ApplyAttachedWallVelocity(const glm::vec3& dir, bool hasMove, glm::vec3& velocity,
                                 float& impulse);
  glm::vec3 GetWallLateralMove(const glm::vec3& dir) const;
  void RaiseClimbState(bool climbing);
  void UpdateAnimator(const glm::vec3& move, const glm::vec3& velocity, bool jumped);
  void SetAnimatorPose(int pose);
  void ResetAnimationForHuntPhase();
  void OnPoseChanged();
  void OnCurrentAnimationStateChanged();
  bool MayChangePose() const;
  net::RpcResult SetPoseReceived(int pose);
  void ExitPoseReceived();
  void Killed();
  void OnStateChanged(GameLogic::GameState state);
  void OnHidersDisappear();

  // Kept apart from the painter's own switch so that EnableLocalObjects can restore it.
  bool isPaintMode_ = false;
  int lastAppliedProxyAnimationState_ = -1;
  // Smoothed share of full speed, 0 to 1; it is multiplied by moveSpeed when sent to the animator.
  float dampedSpeed_ = 0;
  net::NetworkButtons lastButtons_;
  std::array<engine::RaycastHit, 8> climbHits_{};
  // Stops a repeated spawn from adding the EventManager handlers twice; cleared on despawn.
  bool subscribed_ = false;
};

}  // namespace game::PaintAndSeek

/*
 * Simulates a hider from tick input and keeps its animation, pose, paint mode and visibility in
 * step across peers. TickPlayer turns input into a velocity and a jump impulse, lets the climb
 * step alter both, moves the character controller, then derives the animation from the result. The
 * owner and the state authority animate from that movement, while other peers replay the networked
 * CurrentAnimState and PoseIndex. A pose shows locally first and then goes out by RPC, and its
 * receivers check the Hiding phase again. Spawning subscribes to UI and round events; despawning
 * removes those subscriptions.
 */
#include "games/paint_hide/hider_player_controller.h"

#include <algorithm>
#include <cmath>

#include "core/room/player_registry.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hider_camera_controller.h"
#include "games/paint_hide/hider_input_collector.h"
#include "games/paint_hide/hider_network_painter.h"
#include "games/paint_hide/paint_event_manager.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

namespace {

// Diagonal input would otherwise be faster: (1, 0, 1) has length 1.41 and comes back as about
// (0.71, 0, 0.71). Shorter vectors pass unchanged, so a half-pushed stick still means half speed.
glm::vec3 ClampLength1(glm::vec3 v) {
  const float len = glm::length(v);
  if (len > 1) return len > 1e-5f ? v / len : glm::vec3(0);
  return v;
}

// Signed difference b - a in (-180, 180].
float DeltaAngle(float a, float b) {
  // From 10 to 350, fmod gives 340, which becomes -20: the short way round. Exactly -180 is mapped
  // to 180, so a half turn has one fixed direction.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

void HiderPlayerController::OnPaintPlayerSpawned() {
  gameLogic = GameLogic::I();
  EventManager* hub = EventManager::I();
  if (hub && !subscribed_) {
    subscribed_ = true;
    // The paint UI and the pose buttons belong to the local player, so just the owner's controller
    // listens to them; the disappear event below concerns every hider.
    if (HasInputAuthority()) {
      hub->OnLocalPlayerOpenPaintUI.Add(this, [this](bool open) { SetPaintMode(open); });
      hub->OnLocalPlayerChangedPose.Add(this, [this](int pose) {
        engine::LogInfo("OnOnLocalPlayerChangedPose: " + std::to_string(pose));
        SetPose(pose);
      });
    }
    hub->OnHidersDisappear.Add(this, [this] { OnHidersDisappear(); });
  }
  if (gameLogic)
    gameLogic->OnGameStateChanged.Add(this, [this](GameLogic::GameState s) { OnStateChanged(s); });
  if (!animator) {
    engine::SceneObject& where = visualRoot ? visualRoot->Owner() : GetObject();
    animator = where.GetComponentInChildren<engine::Animator>(true);
  }
  // Forced, because the animator may only just have been found and needs the current networked
  // state even if no change follows.
  if (IsAnimationProxy()) ApplyProxyAnimationState(CurrentAnimState, true);
  isPaintMode_ = false;
  if (networkPainter) networkPainter->SetLocalPaintingEnabled(false);
  if (HasInputAuthority() && gameLogic && gameLogic->hiderCameraController) {
    HiderCameraController& cam = *gameLogic->hiderCameraController;
    cam.SetTarget(this);
    cam.SetCameraActive(true);
    if (HiderInputCollector* in = HiderInputCollector::I()) in->playerCamera = &cam;
  }
}

void HiderPlayerController::OnPaintPlayerDespawned() {
  if (gameLogic && gameLogic->IsValid()) gameLogic->OnPlayerDespawned(this);
  if (EventManager* hub = EventManager::I()) hub->RemoveAll(this);
  if (gameLogic) gameLogic->OnGameStateChanged.RemoveAll(this);
  subscribed_ = false;
}

void HiderPlayerController::TickPlayer(const PaintHideAndSeekInputData& input) {
  const float dt = Runner() ? Runner()->DeltaTime() : 1.0f / 60.0f;
  if (climbCooldownRemaining > 0) climbCooldownRemaining -= dt;
  // A press counts once, however many ticks the bit stays set.
  const bool jumpPressed = input.Buttons.WasPressed(lastButtons_, input.BUTTON_JUMP);
  lastButtons_ = input.Buttons;

  const glm::vec3 move = ClampLength1({input.MoveInput.x, 0, input.MoveInput.y});
  glm::vec3 velocity = move * moveSpeed;
  // Runs before the movement, and without asking for ground contact, so a jump press also breaks a
  // pose in mid-air.
  if (jumpPressed && PoseIndex > 0) ExitPoseByJump();
  float impulse = 0;
  const bool grounded = kcc && kcc->IsGrounded();
  // A jump needs ground or a wall. Jumping off a wall ends the climb and starts the cooldown, and
  // normal gravity is restored before the impulse is applied.
  if (jumpPressed && (grounded || isClimbing)) {
    impulse = jumpImpulse;
    if (isClimbing) {
      StopClimbing();
      climbCooldownRemaining = climbJumpCooldown;
    }
    RestoreDefaultGravity();
  }
  ApplyClimbMovement(move, velocity, impulse);
  // Must follow the climb step, since it replaces whatever vertical speed that step left in
  // velocity.
  if (isClimbing && input.IsDescending) velocity.y = -climbStickSpeed;
  if (kcc) kcc->Move(velocity, impulse);
  // Turns toward the movement by a share of the remaining angle. Moving along +X gives a target of
  // 90; starting from 0 with dt 1/60 and rotationSpeed 12, the share is 0.2 and the first tick
  // turns 18 degrees. The clamp to 1 prevents overshoot on long ticks.
  if (!isClimbing && kcc && glm::dot(move, move) >= 0.001f) {
    float target = glm::degrees(std::atan2(move.x, move.z));
    if (invertVisualForward) target += 180;
    const float current = kcc->LookYaw();
    const float d = DeltaAngle(current, target);
    kcc->SetLookRotation(current + d * std::clamp(dt * rotationSpeed, 0.0f, 1.0f), 0);
  }
  if (HasInputAuthority() || HasStateAuthority()) UpdateAnimator(move, velocity, impulse > 0);
  // The networked state has one writer, the state authority; proxies receive it through
  // OnCurrentAnimationStateChanged.
  if (HasStateAuthority())
    CurrentAnimState = ResolveCurrentAnimationState(move, velocity, impulse > 0);
}

void HiderPlayerController::UpdateAnimator(const glm::vec3& move, const glm::vec3& velocity,
                                           bool jumped) {
  if (!animator) return;
  const float dt = Runner() ? Runner()->DeltaTime() : 1.0f / 60.0f;
  // Climbing speed is measured against the faster of the two speeds, so climbing at 3.5 with a
  // moveSpeed of 5 gives 0.7. The 0.001 keeps the division valid if both are zero.
  const float target =
      isClimbing ? std::clamp(glm::length(velocity) / std::max({moveSpeed, climbSpeed, 0.001f}),
                              0.0f, 1.0f)
                 : std::min(glm::length(move), 1.0f);
  dampedSpeed_ +=
      (target - dampedSpeed_) * std::clamp(dt / std::max(speedDampTime, 1e-4f), 0.0f, 1.0f);
  animator->SetFloat(speedParameter, dampedSpeed_ * moveSpeed);
  animator->SetBool(groundedParameter, kcc && kcc->IsGrounded());
  animator->SetBool(climbingParameter, isClimbing);
  // A trigger fires an animation rather than setting a value, so a tick that is simulated again
  // must not set it again.
  if (jumped && Runner() && Runner()->IsForward()) animator->SetTrigger(jumpTriggerParameter);
}

HiderAnimationState HiderPlayerController::ResolveCurrentAnimationState(const glm::vec3& move,
                                                                        const glm::vec3& velocity,
                                                                        bool jumped) const {
  // The order is the priority: a pose hides climbing, and climbing hides being airborne. The
  // jumped flag counts as airborne by itself, because the controller may still report ground on
  // the take-off tick.
  if (PoseIndex > 0) return HiderAnimationState::Posing;
  if (isClimbing)
    return glm::dot(velocity, velocity) > 0.001f ? HiderAnimationState::ClimbingMoving
                                                 : HiderAnimationState::ClimbingIdle;
  if (jumped || (kcc && !kcc->IsGrounded())) return HiderAnimationState::Airborne;
  if (glm::dot(move, move) > 0.001f) return HiderAnimationState::Moving;
  return HiderAnimationState::Idle;
}

// Rebuilds the animator parameters from the single networked state, since a proxy has no movement
// input to derive them from.
void HiderPlayerController::ApplyProxyAnimationState(HiderAnimationState state, bool force) {
  if (!animator) return;
  const int s = static_cast<int>(state);
  if (!force && s == lastAppliedProxyAnimationState_) return;
  const bool moving =
      state == HiderAnimationState::Moving || state == HiderAnimationState::ClimbingMoving;
  animator->SetFloat(speedParameter, moving ? moveSpeed : 0.0f);
  animator->SetBool(groundedParameter, state == HiderAnimationState::Idle ||
                                           state == HiderAnimationState::Moving ||
                                           state == HiderAnimationState::Posing);
  animator->SetBool(climbingParameter, state == HiderAnimationState::ClimbingIdle ||
                                           state == HiderAnimationState::ClimbingMoving);
  // The trigger is set on entering Airborne alone, so a forced repeat of the same state does not
  // replay the jump. Resetting it first drops a trigger still waiting from earlier.
  if (state == HiderAnimationState::Airborne &&
      lastAppliedProxyAnimationState_ != static_cast<int>(HiderAnimationState::Airborne)) {
    animator->ResetTrigger(jumpTriggerParameter);
    animator->SetTrigger(jumpTriggerParameter);
  }
  if (state == HiderAnimationState::Posing) {
    SetAnimatorPose(PoseIndex);
    lastAppliedProxyAnimationState_ = s;
    return;
  }
  // The pose index and the state are separate networked values. The pose is cleared here only if
  // PoseIndex already says none; otherwise OnPoseChanged clears it when the index changes.
  if (PoseIndex <= 0) SetAnimatorPose(0);
  lastAppliedProxyAnimationState_ = s;
}

void HiderPlayerController::SetAnimatorPose(int pose) {
  if (animator) animator->SetInteger(poseParameter, std::max(pose, 0));
}

void HiderPlayerController::OnPoseChanged() {
  SetAnimatorPose(PoseIndex);
}

void HiderPlayerController::OnCurrentAnimationStateChanged() {
  if (IsAnimationProxy()) ApplyProxyAnimationState(CurrentAnimState, false);
}

bool HiderPlayerController::MayChangePose() const {
  // Once the hunt begins the hider is frozen, pose and all.
  return gameLogic && gameLogic->currentState == GameLogic::GameState::Hiding;
}

// Shows the pose on the owner at once, then asks the others by RPC; PoseIndex itself is written in
// SetPoseReceived. Index 0 is refused, because leaving a pose goes through ExitPoseByJump.
void HiderPlayerController::SetPose(int poseIndex) {
  if (!HasInputAuthority() || poseIndex <= 0 || poseIndex > poseCount || !MayChangePose()) return;
  SetAnimatorPose(poseIndex);
  RPC_SetPose(poseIndex);
}

net::RpcResult HiderPlayerController::SetPoseReceived(int pose) {
  // Out of range, or outside the hiding phase: the host refuses it and forwards nothing.
  if (pose <= 0 || pose > poseCount || !MayChangePose()) return net::RpcResult::Refused;
  // Accepted without being applied, as refusing would stop the call from being passed on.
  if (!PlayerRegistry::IsLocalPlayerInGame()) return net::RpcResult::Accepted;
  PoseIndex = pose;
  SetAnimatorPose(pose);
  return net::RpcResult::Accepted;
}

void HiderPlayerController::ExitPoseByJump() {
  SetAnimatorPose(0);
  if (HasInputAuthority())
    if (EventManager* hub = EventManager::I()) hub->InvokeOnPlayerJumped();
  // The state authority can write PoseIndex directly; an owner without that authority has to
  // request it, having already cleared its own animator above.
  if (HasStateAuthority())
    PoseIndex = 0;
  else if (HasInputAuthority())
    RPC_ExitPoseByJump();
}

void HiderPlayerController::ExitPoseReceived() {
  // The phase is checked on arrival, so a request that lands after Hunting began leaves the pose
  // frozen.
  if (!MayChangePose()) return;
  PoseIndex = 0;
  SetAnimatorPose(0);
}

void HiderPlayerController::SetPaintMode(bool enabled) {
  if (!HasInputAuthority()) return;
  isPaintMode_ = enabled;
  if (networkPainter) networkPainter->SetLocalPaintingEnabled(enabled);
}

void HiderPlayerController::EnableLocalObjects() {
  // Brings back the remembered mode. DisableLocalObjects clears that memory on the owner, so
  // painting stays off until the mode is switched on again.
  if (networkPainter) networkPainter->SetLocalPaintingEnabled(isPaintMode_);
}

void HiderPlayerController::DisableLocalObjects() {
  SetPaintMode(false);
}

void HiderPlayerController::OnHidersDisappear() {
  // The owner keeps seeing their own body; the renderer is switched back on for everybody when
  // Hunting starts.
  if (HasInputAuthority()) return;
  if (playerRenderer) playerRenderer->SetEnabled(false);
  if (HideEffect) HideEffect->Play();
}

void HiderPlayerController::OnStateChanged(GameLogic::GameState state) {
  if (state != GameLogic::GameState::Hunting) return;
  ResetAnimationForHuntPhase();
  if (playerRenderer) playerRenderer->SetEnabled(true);
}

void HiderPlayerController::ResetAnimationForHuntPhase() {
  isClimbing = false;
  RestoreDefaultGravity();
  if (kcc) kcc->ResetVelocity();
  if (animator) {
    animator->SetFloat(speedParameter, 0);
    animator->SetBool(climbingParameter, false);
    animator->SetBool(groundedParameter, true);
    animator->ResetTrigger(jumpTriggerParameter);
  }
  const HiderAnimationState s =
      PoseIndex > 0 ? HiderAnimationState::Posing : HiderAnimationState::Idle;
  if (HasStateAuthority()) CurrentAnimState = s;
  // Forced, because the animator values were just overwritten and the recorded state may already
  // equal this one.
  if (IsAnimationProxy()) ApplyProxyAnimationState(s, true);
}

// Hides the body on each peer that handles the call, but isDead has one writer. The hunter's hit
// search skips hiders with isDead set.
void HiderPlayerController::Killed() {
  if (!PlayerRegistry::IsLocalPlayerInGame()) return;
  if (HasStateAuthority()) isDead = true;
  if (visualRoot) visualRoot->Owner().SetActive(false);
  if (dieSplatEffect) dieSplatEffect->Play();
}

}  // namespace game::PaintAndSeek

/*
 * Moves one player's character tick by tick and plays out its death, respawn and finish.
 * FixedUpdateNetwork chooses between a replay track and the player's input and passes it to
 * SimulateTick, which sets facing, speed and jump, moves the character and then looks for things
 * it touches. The frame view reads the resulting networked state and only changes the looks.
 * Death, respawn and finish reach the peers as calls from the host, whose handlers change isAlive
 * and IsCompletedLevel; together with canMove these decide whether the next tick moves at all.
 * OnPlayerCharSpawned has to run first, because isAlive and canMove start out false.
 */
#include "games/trap_platformer/player_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "core/app/audio_service.h"
#include "core/app/character_model_config.h"
#include "core/app/game_manager.h"
#include "core/room/game_loader.h"
#include "core/room/game_report.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world/character_animator.h"
#include "engine/world/character_controller.h"
#include "games/trap_platformer/character_shadow.h"
#include "games/trap_platformer/dead_fx_manager.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "games/trap_platformer/input_recorder.h"
#include "games/trap_platformer/level_data.h"
#include "games/trap_platformer/level_definition.h"
#include "games/trap_platformer/level_end_area.h"
#include "games/trap_platformer/platformer_commands.h"
#include "games/trap_platformer/platformer_layers.h"
#include "games/trap_platformer/player_name_indicator.h"
#include "games/trap_platformer/ragdoll_controller.h"
#include "games/trap_platformer/top_pictures.h"
#include "net/network_runner.h"
#include "net/network_transform.h"

namespace game::ZivuZazarave {

namespace {
// The share of the remaining tilt closed per frame: a gap of 30 degrees shrinks to 24, then to
// 19.2.
constexpr float kModelTiltFraction = 0.2f;
const glm::vec3 kUp(0, 1, 0);
}  // namespace

// False as well when there is no GameManager. The life event handlers check it first, so a call
// that arrives after the game phase has ended changes nothing.
bool PlayerController::InGamePhase() const {
  GameManager* phases = GameManager::I();
  return phases && phases->currentGamePhase == GamePhase::Game;
}

// The Object() test covers a character that has no network object; it then counts as neither host
// nor local player.
bool PlayerController::IsHost() const {
  return Object() && HasStateAuthority();
}

bool PlayerController::IsLocalPlayer() const {
  return Object() && HasInputAuthority();
}

void PlayerController::PlaySound(Audio::SoundType sound, float minPitch, float maxPitch) {
  if (auto* audio = Audio::AudioService::I()) audio->PlaySound(sound, minPitch, maxPitch, 1);
}

// The character looks along +x or -x once it has run. A forward x of exactly zero counts as right.
float PlayerController::Facing() const {
  const glm::vec3 f = GetTransform().Forward();
  return f.x >= 0 ? 1.0f : -1.0f;
}

// --- Set-up and despawn

void PlayerController::OnPlayerCharSpawned() {
  // Without the controller the set-up stops here, and since isAlive and canMove stay false the
  // character does not move.
  auto* gc = GC_ZivuZazarave::I();
  if (!gc) return;
  if (ragdollController) ragdollController->RegisterOnRunner(Runner());
  if (characterShadow) characterShadow->SetShadowActive(true);
  gameLogic = gc->gameLogic;
  playerObject = PlayerRegistry::GetPlayer(Object()->InputAuthority());
  if (gameLogic) gameLogic->OnPlayerControllerSpawned(this);
  const int avatar =
      replayData ? replayData->avatarIndex : (playerObject ? playerObject->AvatarIndex.Get() : 0);
  // A replay's avatar goes before the player's, and 0 stands in when there is neither. The clamp
  // brings an index outside the known avatars to the nearest valid one, so -1 becomes 0.
  if (characterModelConfig)
    characterModelConfig->ConfigChar(std::clamp(avatar, 0, kCharacterAvatarCount - 1), false);
  if (character) {
    // Taken once at the spawn: a world gravity of -9.81 becomes -39.24 with the default
    // multiplier. A later change of either value does not reach the character.
    character->gravity = engine::PhysicsWorld::Of(GetApp()).Gravity().y * gravityMultiplier;
    // The game adds the ground's velocity itself.
    character->inheritGroundVelocity = false;
  }
  isAlive = true;
  canMove = true;
  setUpTick = Runner() ? Runner()->Tick() : 0;
  if (IsLocalPlayer())
    if (auto* recorder = GetObject().GetComponent<InputRecorder>()) {
      const LevelData* level = gameLogic ? gameLogic->currentLevelData : nullptr;
      BeginArmedRecording(GetApp(), *recorder,
                          level && level->definition ? level->definition->id : "",
                          playerObject ? playerObject->Nickname->Value() : "",
                          playerObject ? playerObject->AvatarIndex.Get() : 0);
    }
  // Has to come after setUpTick is stored, because FirstTrackTick adds one to it: a character set
  // up on tick 100 plays its track from tick 101.
  if (replayData && !replayData->Inputs.empty()) {
    ReplayStartTick = FirstTrackTick();
    CurrentReplayIndex = 0;
    replayInputs_ = replayData->GetTrimmedInputs();
  }
}

void PlayerController::OnPlayerCharDespawned(net::NetworkRunner* runner, bool) {
  if (runner && runner->IsServer() && runner->IsRunning() && ragdollController)
    ragdollController->RemoveFromRunner(runner);
  if (gameLogic && gameLogic->IsValid() && gameLogic->gameController)
    gameLogic->OnPlayerControllerDespawned(this);
}

// --- Movement

void PlayerController::FixedUpdateNetwork() {
  // Host: the respawn one second after a death.
  if (IsHost() && respawnTimer_.IsRunning() && respawnTimer_.Expired(*Runner())) {
    // Cleared before the call so that the respawn goes out once and not again on the following
    // ticks.
    respawnTimer_ = net::TickTimer::None();
    RPC_RespawnPlayer();
  }
  // A recorded track holds one life, from the first tick the character can act: a recording
  // starts again on that tick (the life that reaches the finish is the one kept).
  const bool acting = InPlay() && gameLogic && !gameLogic->isInitializingLevel;
  // recordActing_ holds the answer of the tick before, so this runs only on the change: dead on
  // tick 199 and alive on 200 restarts the track at 200. Without that test each tick would wipe
  // the recording. A portal's hold clears canMove, which InPlay does not look at, so travelling
  // does not restart it.
  if (acting && !recordActing_ && IsLocalPlayer())
    if (auto* recorder = GetObject().GetComponent<InputRecorder>()) {
      RodidOziroInputData now;
      if (RestartArmedRecording(GetApp(), *recorder) && GetInput(now))
        recorder->RecordTick(Runner()->Tick(), now);
    }
  recordActing_ = acting;
  // While one of these holds, the previous buttons stay as they were. A jump held from before a
  // death until after the respawn is therefore no new press.
  if (!InGamePhase() || !isAlive || IsCompletedLevel || !canMove) return;
  if (!replayInputs_.empty()) {
    SimulateTick(nullptr, Runner()->IsForward());
    return;
  }
  RodidOziroInputData input;
  const bool has = GetInput(input);
  SimulateTick(has ? &input : nullptr, Runner()->IsForward());
}

void PlayerController::SimulateTick(const RodidOziroInputData* input, bool forward) {
  if (!character) return;
  const float dt = Runner() ? Runner()->DeltaTime() : GetApp().GetTime().fixedDeltaTime;
  // 1. Input: the replay's entry in force, this tick's input, or the last one again.
  if (!replayInputs_.empty()) {
    // Counts ticks from the start of the track: with a start of 101, tick 105 asks for entry time
    // 4. If no entry applies, the last input stays in force.
    const int t = (Runner() ? Runner()->Tick() : 0) - ReplayStartTick.Get();
    if (const RecordedInput* r = InputAtTick(replayInputs_, t))
      lastValidInput_ = RodidOziroInputData::Of(r->jumped, r->movedLeft, r->movedRight);
  } else if (input) {
    lastValidInput_ = *input;
  }
  // A tick without input repeats the last one, so a runner keeps running through a gap. A repeated
  // jump button does no harm, as only a new press counts.
  const RodidOziroInputData& in = lastValidInput_;
  // 2. Press edges. The owner's client keeps its own previous buttons: the host's copy lags.
  const bool ownClient = !IsHost() && IsLocalPlayer();
  const net::NetworkButtons previous = ownClient ? localButtonsPrevious_ : ButtonsPrevious.Get();
  // Holds the buttons that are down now and were up before, so keeping jump held through a landing
  // does not jump again.
  const net::NetworkButtons pressed = in.Buttons.GetPressed(previous);
  ButtonsPrevious = in.Buttons;
  localButtonsPrevious_ = in.Buttons;
  // 3. and 4.
  CurrentSpeed = moveSpeed;
  // IsGrounded still tells the result of the last move here. The counter is refilled on the ground
  // and runs down in the air: with 0.2 s and ticks of 0.03 s, the sixth airborne tick has 0.02
  // left and can still jump, the seventh cannot.
  if (character->IsGrounded())
    CoyoteTimeCounter = coyoteTime;
  else
    CoyoteTimeCounter = CoyoteTimeCounter.Get() - dt;
  // 5. and 6.
  const float axis = (in.LeftHeld() ? -1.0f : 0.0f) + (in.RightHeld() ? 1.0f : 0.0f);
  const float m = std::abs(axis);
  // A yaw of 90 or -90 turns the forward axis to +x or -x. The move below goes along that axis, so
  // the turn has to come before it.
  if (m > 0.1f) character->SetLookRotation(axis > 0 ? 90.0f : -90.0f, 0.0f);
  // 7.
  UpdateGroundVelocity();
  // 8. Jump on a press within the coyote time.
  float jump = 0;
  if (pressed.IsSet(RodidOziroInputData::BUTTON_JUMP) && CoyoteTimeCounter.Get() > 0) {
    engine::LogInfo("Jumped");
    jump = jumpForce;
    // Uses up the grace time. Otherwise a second press within it would jump again in mid-air.
    CoyoteTimeCounter = 0.0f;
    if (IsLocalPlayer() && forward) PlaySound(Audio::SoundType::PP_Jump, 0.95f, 1.05f);
  }
  // 9. Move.
  const glm::vec3 look = GetTransform().Forward();
  const glm::vec3 ground = GroundVelocity.Get();
  // Running left at 5 on a platform that moves right at 2 gives -3. The ground's vertical speed is
  // left out of the sum.
  MoveCharacter(CurrentSpeed.Get() * m * look + glm::vec3(ground.x, 0, ground.z), jump);
  // 10.
  if (forward) {
    // Asked again after the move, so a take-off or landing shows in the state on the same tick.
    const bool grounded = character->IsGrounded();
    CurrentPlayerState = static_cast<int32_t>(!grounded  ? PlayerState::InAir
                                              : m > 0.1f ? PlayerState::Running
                                                         : PlayerState::Standing);
  }
  // 11. The plane lock.
  const glm::vec3 p = GetTransform().Position();
  // Contacts can push the character off the plane. Drift up to 0.1 is tolerated; beyond that it is
  // put back on z = 0.
  if (std::abs(p.z) > 0.1f) {
    GetTransform().SetPosition({p.x, p.y, 0});
    // The transform was set directly, so the physics body has to be brought along or the two would
    // disagree about z.
    if (engine::Rigidbody* body = character->Body())
      engine::PhysicsWorld::Of(GetApp()).SyncBody(*body);
  }
  // 12.
  Touch();
}

void PlayerController::MoveCharacter(const glm::vec3& velocity, float jumpImpulse) {
  if (!character) return;
  character->Move(velocity, jumpImpulse, Runner() ? Runner()->DeltaTime() : 0.0f);
}

void PlayerController::UpdateGroundVelocity() {
  engine::RaycastHit hit;
  const glm::vec3 from = GetTransform().Position() + glm::vec3(0, 0.25f, 0);
  glm::vec3 v(0);
  if (engine::PhysicsWorld::Of(GetApp()).Raycast(from, -kUp, hit, 3, groundLayerMask,
                                                 engine::QueryTriggerInteraction::Ignore) &&
      hit.collider)
    if (engine::Rigidbody* body = hit.collider->AttachedRigidbody()) v = body->Velocity();
  GroundVelocity = v;
}

void PlayerController::Touch() {
  engine::PhysicsWorld& world = engine::PhysicsWorld::Of(GetApp());
  const glm::vec3 centre = GetTransform().Position() + glm::vec3(0, 0.5f, 0);
  // What a player touches (the interactables and the finish) is on the trigger layer.
  const int n =
      world.OverlapSphereNonAlloc(centre, 0.5f, touchBuffer_, engine::LayerBit(kTriggerLayer),
                                  engine::QueryTriggerInteraction::Collide);
  const bool host = IsHost();
  for (int i = 0; i < n; ++i) {
    engine::Collider* c = touchBuffer_[static_cast<size_t>(i)];
    // The reaction to an earlier collider in this loop may have destroyed this one.
    if (!c || c->IsDestroyed()) continue;
    if (c->CompareTag(kInteractableTag)) {
      // Only the first live component that implements the interface reacts. It is called on each
      // peer that simulates the tick, with the host flag to tell it which changes it may make.
      for (auto& component : c->GetObject().Components())
        if (auto* target = dynamic_cast<IPlayerInteractable*>(component.get());
            target && !component->IsDestroyed()) {
          target->OnInteracted(*this, host);
          break;
        }
    } else if (c->CompareTag(kFinishTag) && host && !IsCompletedLevel) {
      RPC_OnPlayerCompletedLevel();
    }
    // A touch may end this player's movement (a portal hides it, the finish ends it).
    if (!isAlive || !canMove || IsCompletedLevel) break;
  }
}

// The velocity is cleared first so that the speed of a fall does not carry on at the new place.
// The facing is kept.
void PlayerController::TeleportTo(const glm::vec3& position) {
  if (character) {
    character->ResetVelocity();
    character->Teleport(position);
  }
  if (networkTransform && networkTransform->Object())
    networkTransform->Teleport(position, GetTransform().Rotation());
}

// --- Frame view

void PlayerController::LateUpdate() {
  // Finishing clears isAlive too, so the frame view also leaves the finished character's model
  // alone.
  if (!isAlive) return;
  FrameView(GetApp().GetTime().deltaTime);
}

void PlayerController::FrameView(float) {
  const int32_t state = CurrentPlayerState.Get();
  const bool grounded = state != static_cast<int32_t>(PlayerState::InAir);
  if (modelTransform) {
    engine::RaycastHit hit;
    const glm::vec3 from = GetTransform().Position() + glm::vec3(0, 0.25f, 0);
    // The ray reaches 0.75 below the character; without a hit the ground counts as level.
    lastGroundNormal_ =
        engine::PhysicsWorld::Of(GetApp()).Raycast(from, -kUp, hit, 1, groundLayerMask,
                                                   engine::QueryTriggerInteraction::Ignore)
            ? hit.normal
            : kUp;
    const glm::quat current = modelTransform->Rotation();
    glm::quat target;
    if (grounded) {
      // The smallest turn that brings the model's up axis onto the ground normal, applied on top
      // of the current rotation so that the facing survives.
      target =
          glm::rotation(glm::normalize(current * kUp), glm::normalize(lastGroundNormal_)) * current;
    } else {
      // In the air the model rights itself: its forward axis is flattened and upright is rebuilt
      // from it. If that axis is almost vertical nothing is left to normalise, so the rotation
      // stays.
      glm::vec3 f = current * glm::vec3(0, 0, 1);
      f.y = 0;
      target = glm::length(f) > 1e-4f ? glm::quatLookAtLH(glm::normalize(f), kUp) : current;
    }
    // A quaternion and its negative are the same rotation, but glm::mix would take the long way
    // round between them.
    if (glm::dot(current, target) < 0) target = -target;
    // The result is the next frame's starting point, so normalising stops rounding errors from
    // piling up.
    modelTransform->SetRotation(glm::normalize(glm::mix(current, target, kModelTiltFraction)));
  }
  if (playerAnimator) {
    playerAnimator->SetInteger("animationIndex", state);
    const glm::vec3 v = character ? character->RealVelocity() : glm::vec3(0);
    playerAnimator->SetFloat("Speed", std::abs(v.x));
  }
  // Compares with the state of the last frame, so the landing sound plays once per landing.
  const bool wasInAir = lastState_ == static_cast<int32_t>(PlayerState::InAir);
  const bool onGround = state == static_cast<int32_t>(PlayerState::Running) ||
                        state == static_cast<int32_t>(PlayerState::Standing);
  if (wasInAir && onGround && isAlive && !IsCompletedLevel)
    PlaySound(Audio::SoundType::PP_GroundHit, 0.9f, 1.0f);
  lastState_ = state;
}

// --- Death, respawn, finish

void PlayerController::OnPlayerDead(const glm::vec3& deadPos) {
  if (!InGamePhase()) return;
  if (IsLocalPlayer()) GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::RigidImpact);
  PlaySound(Audio::SoundType::PP_Dead, 0.95f, 1.05f);
  if (topPlayerPicture) topPlayerPicture->OnPlayerDead();
  CurrentPlayerState = static_cast<int32_t>(PlayerState::Dead);
  isAlive = false;
  if (nameIndicator) nameIndicator->SetVisible(false);
  ++deadCount;
  // The count was raised just above, so this first holds on the tenth death.
  if (deadCount > 9 && gameLogic) gameLogic->ShowSkipLevelUI();
  // The place of death comes with the call because the host moves the character away a few lines
  // below.
  if (gameLogic && gameLogic->deadFXManager) gameLogic->deadFXManager->OnPlayerDead(deadPos);
  if (modelTransform) modelTransform->Owner().SetActive(false);
  if (characterShadow) characterShadow->SetShadowActive(false);
  ReportGameEvent(GetApp(), "platformer died " +
                                std::to_string(Object()->InputAuthority().PlayerId()) + " " +
                                std::to_string(deadCount));
  if (IsHost()) {
    // Moves the hidden character at once, so it already stands at the spawn point when the respawn
    // shows it a second later.
    if (gameLogic && gameLogic->currentLevelData && gameLogic->currentLevelData->spawnPoint)
      TeleportTo(gameLogic->currentLevelData->spawnPoint->Position());
    respawnTimer_ = net::TickTimer::CreateFromSeconds(*Runner(), 1.0f);
  }
}

// Only brings back the looks and isAlive; the position was set at death. canMove is left as it is.
void PlayerController::RespawnPlayer() {
  if (!InGamePhase()) return;
  if (characterShadow) characterShadow->SetShadowActive(true);
  if (nameIndicator) nameIndicator->SetVisible(true);
  if (modelTransform) modelTransform->Owner().SetActive(true);
  isAlive = true;
}

void PlayerController::OnPlayerCompletedLevel() {
  if (!InGamePhase()) return;
  if (IsLocalPlayer()) {
    auto& haptics = GetApp().GetPlatform().Haptics();
    haptics.Play(engine::HapticPreset::MediumImpact);
    haptics.PlayClip(completeHaptic, 0.3f, false);
  }
  if (topPlayerPicture) topPlayerPicture->OnPlayerFinished();
  if (IsLocalPlayer())
    if (auto* recorder = GetObject().GetComponent<InputRecorder>())
      EndRecordingAtFinish(GetApp(), *recorder);
  if (characterShadow) characterShadow->SetShadowActive(false);
  if (nameIndicator) nameIndicator->SetVisible(false);
  // Clearing isAlive stops ticks and frame view as a death does, but no respawn timer is started
  // and the model stays visible for the ragdoll.
  isAlive = false;
  IsCompletedLevel = true;
  ReportGameEvent(GetApp(),
                  "platformer finished " + std::to_string(Object()->InputAuthority().PlayerId()));
  if (gameLogic) gameLogic->OnPlayerCompletedLevel(IsLocalPlayer());
  LevelEndArea* end =
      gameLogic && gameLogic->currentLevelData ? gameLogic->currentLevelData->endArea : nullptr;
  if (ragdollController) {
    // The ragdoll is switched on before it is pulled. Without an end area or a pull point it just
    // goes limp where it is.
    ragdollController->SetRagdoll(true);
    if (end && end->pullPoint) ragdollController->MoveRagdollToTheHole(end->pullPoint->Position());
  }
  if (end) end->PlayEndBubbleAnim();
}

}  // namespace game::ZivuZazarave

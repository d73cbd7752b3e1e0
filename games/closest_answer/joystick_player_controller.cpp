/*
 * Walks a player's character by joystick and plays its death. InputCollector turns the local stick
 * by the camera's yaw and hands it to the network runner; the controller's network tick reads it
 * back, filters it and gives it to Simulate, which sets the player state and moves the character.
 * Update passes that state to the animator. PlayerDied takes the movement parts away, turns the
 * ragdoll on and leaves the rest to DeathRoutine.
 */
#include "games/closest_answer/joystick_player_controller.h"

#include <algorithm>
#include <cmath>

#include "core/app/audio_service.h"
#include "core/app/character_model_config.h"
#include "core/app/game_manager.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/tween_transform.h"
#include "engine/ui/joystick.h"
#include "engine/world/character_controller.h"
#include "engine/world/name_tag.h"
#include "games/closest_answer/gc_closest_answer.h"
#include "games/closest_answer/ragdoll_controller.h"
#include "games/closest_answer/stage_math.h"
#include "net/network_runner.h"

namespace game::ClosestAnswer {

namespace {

// False without a game manager, so nobody walks or dies then.
bool PhaseIs(std::initializer_list<GamePhase> phases) {
  auto* manager = GameManager::I();
  if (!manager) return false;
  return std::find(phases.begin(), phases.end(), manager->currentGamePhase) != phases.end();
}

}  // namespace

void JoystickPlayerController::OnPlayerCharSpawned() {
  rb = GetObject().GetComponent<engine::Rigidbody>();
  GameLoader* loader = GameLoader::Instance();
  auto* gc = loader ? dynamic_cast<GC_ClosestAnswer*>(loader->currentGameController) : nullptr;
  if (!gc) return;
  _gameFlowManager = gc->gameFlowManager;
  // The character falls with four times the world's gravity: -9.81 becomes -39.24.
  if (kcc) kcc->gravity = 4 * engine::PhysicsWorld::Of(GetApp()).Gravity().y;
  if (characterModelConfig && playerObject)
    characterModelConfig->ConfigChar(playerObject->AvatarIndex, false);
}

void JoystickPlayerController::OnPlayerCharDespawned(net::NetworkRunner*, bool) {}

// A tick with missing or refused input repeats the last good one, so the character walks on
// through the gap and stops only when a usable input with a small stick arrives. Before the first
// good input the stored starting value is used.
bool JoystickPlayerController::TryGetEffectiveInput(PopularAnswersInputData& input) {
  PopularAnswersInputData now;
  // An owner's stick is a finite vector on the ground; anything else keeps the last input.
  if (GetInput(now) && IsUsableInput(now)) _lastValidHumanInput = now;
  input = _lastValidHumanInput;
  return true;
}

bool JoystickPlayerController::IsUsableInput(const PopularAnswersInputData& input) {
  const glm::vec3 v = input.JoystickValue;
  return std::isfinite(v.x) && std::isfinite(v.z) && std::abs(v.x) <= kMaxStick &&
         std::abs(v.z) <= kMaxStick;
}

// The speed does not grow from zero at the dead zone's edge: it starts there at kDeadZone /
// kFullSpeedDeflection, and reaches 1 at kFullSpeedDeflection.
float JoystickPlayerController::SpeedFactor(float deflection) {
  if (deflection < kDeadZone) return 0;
  return std::clamp(deflection / kFullSpeedDeflection, 0.0f, 1.0f);
}

void JoystickPlayerController::Simulate(const PopularAnswersInputData& input, float dt) {
  if (CurrentPlayerState.Get() == PlayerState::Dead) return;
  const glm::vec3 v = input.JoystickValue;
  const float m = glm::length(glm::vec2(v.x, v.z));
  // Written as a negated >= so that a NaN length also ends here and never reaches the division by
  // m.
  if (!(m >= kDeadZone)) {
    CurrentPlayerState = PlayerState::Stay;
    if (kcc) kcc->Move(glm::vec3(0), 0, dt);
    return;
  }
  CurrentPlayerState = PlayerState::Move;
  // A unit direction leaves the speed to SpeedFactor alone: a stick of (0.3, 0.4) has length 0.5
  // and direction (0.6, 0.8).
  const glm::vec3 direction = glm::vec3(v.x, 0, v.z) / m;
  if (kcc) {
    kcc->Move(direction * SpeedFactor(m) * moveSpeed, 0, dt);
    if (auto look = FlatLookRotation(direction)) {
      // The exponential makes the turn independent of the step length: two half steps leave the
      // same remaining angle as one full step. A rotationLerpSpeed of 10 and a dt of 0.02 give t =
      // 0.18.
      const float t = 1 - std::exp(-rotationLerpSpeed * dt);
      kcc->SetLookRotation(glm::slerp(kcc->LookRotation(), *look, t));
    }
  }
}

void JoystickPlayerController::FixedUpdateNetwork() {
  // Both the state authority and the character's owner simulate; other peers skip the movement.
  if (!HasStateAuthority() && !HasInputAuthority()) return;
  GameLoader* loader = GameLoader::Instance();
  GameController* gc = loader ? loader->currentGameController : nullptr;
  if (!PhaseIs({GamePhase::Game}) || !gc || !gc->isGameStarted) return;
  PopularAnswersInputData input;
  TryGetEffectiveInput(input);
  Simulate(input, Runner() ? Runner()->DeltaTime() : GetApp().GetTime().fixedDeltaTime);
}

void JoystickPlayerController::Update() {
  if (!animator) return;
  const int32_t state = static_cast<int32_t>(CurrentPlayerState.Get());
  // Outside the Game phase, or for a state number not in 0..2, the animator gets 0.
  animator->SetInteger("animationIndex",
                       PhaseIs({GamePhase::Game}) && state >= 0 && state <= 2 ? state : 0);
}

// The isPlayerDead flag lets a second call do nothing. The character controller, body and main
// collider go before the ragdoll is switched on, so they cannot hold it or collide with it; their
// pointers are cleared because Simulate and others test them.
void JoystickPlayerController::PlayerDied() {
  if (!PhaseIs({GamePhase::Game, GamePhase::End}) || isPlayerDead) return;
  if (nameIndicator) nameIndicator->Hide();
  isPlayerDead = true;
  if (kcc) {
    kcc->SetEnabled(false);
    GetApp().Destroy(*kcc);
    kcc = nullptr;
  }
  if (rb) {
    GetApp().Destroy(*rb);
    rb = nullptr;
  }
  if (mainCollider) {
    GetApp().Destroy(*mainCollider);
    mainCollider = nullptr;
  }
  if (ragdollController) ragdollController->SetRagdoll(true);
  if (HasInputAuthority()) GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::RigidImpact);
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Vadiduriz_PlayerDie, 1, 1, 1);
  StartRoutine(DeathRoutine());
}

engine::Routine JoystickPlayerController::DeathRoutine() {
  // The upward push waits for one physics step after the ragdoll is switched on.
  co_await engine::WaitPhysicsStep();
  engine::Rigidbody* body = ragdollController ? ragdollController->mainRigidbody() : nullptr;
  if (body) body->AddForce(glm::vec3(0, 250, 0), engine::ForceMode::Impulse);
  co_await engine::WaitSeconds(2.5);
  // Without a ragdoll body the whole character shrinks instead. The object is switched off about 3
  // seconds after death: 2.5 of waiting and 0.5 of shrinking.
  engine::Transform& shrink = body ? body->GetTransform() : GetTransform();
  engine::SceneObject* self = &GetObject();
  engine::TweenLocalScale(shrink, 0.0f, 0.5f)
      .SetEase(engine::Ease::InBack)
      .SetId("game")
      .OnComplete([self] { self->SetActive(false); });
}

// --- Input

PopularAnswersInputData InputCollector::InputFor(glm::vec2 stick, float cameraYawDegrees) {
  PopularAnswersInputData input;
  // Makes the stick relative to the camera: with a yaw of 90, pushing it up, (0, 1), becomes a
  // walk along +x.
  input.JoystickValue = Yaw(cameraYawDegrees) * glm::vec3(stick.x, 0, stick.y);
  input.JoystickValue.y = 0;
  return input;
}

void InputCollector::Awake() {
  if (!_runner) _runner = GetApp().FindObjectOfType<net::NetworkRunner>();
}

void InputCollector::OnEnable() {
  if (!_runner) _runner = GetApp().FindObjectOfType<net::NetworkRunner>();
  // The flag prevents a second registration. If no runner is found, the next attempt comes when
  // the component is enabled again.
  if (!_runner || registered_) return;
  _runner->ProvideInput = true;
  _runner->AddCallbacks(this);
  registered_ = true;
}

void InputCollector::OnDisable() {
  if (_runner && registered_) _runner->RemoveCallbacks(this);
  registered_ = false;
}

void InputCollector::OnInput(net::NetworkRunner*, net::NetworkInput& input) {
  PopularAnswersInputData data;
  if (joystick && cameraController) {
    const glm::vec3 f = cameraController->Forward();
    // The yaw is measured from +z towards +x and kept in 0..360: a camera looking along -x gives
    // -90, which becomes 270.
    float yaw = glm::degrees(std::atan2(f.x, f.z));
    if (yaw < 0) yaw += 360;
    data = InputFor({joystick->Horizontal(), joystick->Vertical()}, yaw);
  }
  // Input is set even without a joystick or camera, then with its default values.
  input.Set(data);
}

}  // namespace game::ClosestAnswer

/*
 * Simulates a hunter from tick input and lets the host decide shots. FixedUpdateNetwork cleans the
 * input, and TickHunter moves the body, turns it toward the camera and passes a fire press to
 * HostFire. The host rebuilds the aim from its own position and the sent angles, checks the
 * cooldown, announces the shot and then reports the hiders hit to GameLogic. Animation values are
 * written by the state authority and applied on each rendered frame. The owner sees the camera's
 * hands, so their own body is hidden.
 */
#include "games/paint_hide/hunter_player_controller.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/app/character_model_config.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/character_controller.h"
#include "engine/world/name_tag.h"
#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/hunter_camera_controller.h"
#include "games/paint_hide/hunter_input_collector.h"
#include "games/paint_hide/hunter_shot_effect.h"
#include "games/paint_hide/ui_manager.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

namespace {

// Picks the short way round: from 350 to 10, fmod gives -340, and adding 360 leaves a turn of 20.
float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

void HunterPlayerController::OnPaintPlayerSpawned() {
  gameLogic = GameLogic::I();
  // The host counts its cooldown from this field, so the lower limit has to hold here as well as
  // in the input collector.
  shootingCooldown = std::max(shootingCooldown, 0.05f);
  if (localHiddenRenderers.empty())
    localHiddenRenderers = GetObject().GetComponentsInChildren<engine::MeshRenderer>(true);
  if (!characterAnimator) {
    engine::SceneObject& where = visualRoot ? visualRoot->Owner() : GetObject();
    characterAnimator = where.GetComponentInChildren<engine::Animator>(true);
  }
  // Gives the other peers a sensible aim pose before the first input arrives.
  if (HasStateAuthority()) AnimZRotation = defaultZRotation;
  PlayerObject* record = PlayerRegistry::GetPlayer(Object()->InputAuthority());
  // Without a registry record for the owner, the model is set up with index 0.
  if (auto* looks = GetObject().GetComponentInChildren<CharacterModelConfig>(true))
    looks->ConfigChar(record ? record->AvatarIndex.Get() : 0, record == nullptr);
  // Name tags are for other people's hunters. The tag is created under the HUD with an empty name,
  // then named and attached to this transform below.
  if (!worldNickName && !HasInputAuthority())
    if (UI::UIManager* hud = UI::UIManager::I())
      if (auto* parent = engine::ui::RectOf(hud->GetObject())) {
        worldNickName = &engine::NameTag::Create(*parent, "");
        worldNickName->worldOffset = {0, 2.1f, 0};
      }
  if (worldNickName) {
    if (HasInputAuthority()) {
      worldNickName->Hide();
    } else {
      PlayerObject* owner = PlayerRegistry::GetPlayer(Object()->InputAuthority());
      worldNickName->SetName(owner ? owner->Nickname->Value() : std::string());
      worldNickName->target = &GetTransform();
      worldNickName->Show();
    }
  }
  // Everything after this takes over the camera and the input collector, which this device has
  // once, so another player's hunter must not reach it.
  if (!HasInputAuthority()) {
    SetLocalVisualVisible(true);
    return;
  }
  if (!hunterCameraController) hunterCameraController = HunterCameraController::I();
  if (hunterCameraController) {
    hunterCameraController->SetTarget(this);
    hunterCameraController->SetCameraActive(true);
  }
  if (HunterInputCollector* in = HunterInputCollector::I())
    in->playerCamera = hunterCameraController;
  SetLocalVisualVisible(false);
}

void HunterPlayerController::OnPaintPlayerDespawned() {
  // The tag sits under the HUD rather than under this object, so it would stay on screen unless
  // destroyed here.
  if (worldNickName) GetApp().Destroy(worldNickName->GetObject());
  worldNickName = nullptr;
  if (gameLogic && gameLogic->IsValid()) gameLogic->OnHunterDespawned(this);
}

void HunterPlayerController::EnableLocalObjects() {
  SetLocalVisualVisible(false);
  if (hunterCameraController) hunterCameraController->SetCameraActive(true);
}

void HunterPlayerController::DisableLocalObjects() {
  SetLocalVisualVisible(true);
}

void HunterPlayerController::SetLocalVisualVisible(bool visible) {
  // Does nothing when the visibility is already as asked, so the renderers are touched only on a
  // real change.
  if (localVisualHidden_ == !visible) return;
  localVisualHidden_ = !visible;
  for (engine::MeshRenderer* r : localHiddenRenderers)
    if (r) r->SetEnabled(visible);
}

void HunterPlayerController::FixedUpdateNetwork() {
  // Other peers have no input for this hunter and just show its networked state.
  if (!HasStateAuthority() && !HasInputAuthority()) return;
  PaintHideAndSeekHunterInputData input;
  if (!GetInput(input)) return;
  // The values may come from another machine, so they are limited before use. NaN is replaced
  // before the clamp, which would let it through and spoil the rotation.
  input.MoveInput = ClampMove(input.MoveInput);
  if (!std::isfinite(input.CameraYaw)) input.CameraYaw = 0;
  if (!std::isfinite(input.CameraZRotation01)) input.CameraZRotation01 = 0.5f;
  input.CameraZRotation01 = std::clamp(input.CameraZRotation01, 0.0f, 1.0f);
  TickHunter(input);
}

void HunterPlayerController::TickHunter(const PaintHideAndSeekHunterInputData& input) {
  // The collector keeps a bit set for several polls; comparing with the previous tick leaves the
  // first of them, so one press gives one jump or one shot.
  const net::NetworkButtons pressed = input.Buttons.GetPressed(lastButtons_);
  lastButtons_ = input.Buttons;
  const bool jump = pressed.IsSet(input.ButtonJump);
  // A set jump bit overrides crouching. HostAim repeats this test so that the shot starts at the
  // height the camera uses.
  isCrouching_ = input.CrouchHeld() && !input.JumpPressed();
  if (HasInputAuthority() && hunterCameraController)
    hunterCameraController->SetCrouching(isCrouching_);
  // Already turned by the camera yaw in the collector, so the body's own rotation must not be
  // applied again.
  glm::vec3 dir(input.MoveInput.x, 0, input.MoveInput.y);
  const float speed = isCrouching_ ? crouchMoveSpeed : moveSpeed;
  const bool running = glm::dot(dir, dir) > 0.001f;
  if (HasInputAuthority() && hunterCameraController) hunterCameraController->SetRunning(running);
  if (HasStateAuthority()) {
    AnimProne = isCrouching_;
    AnimRun = running;
    AnimZRotation = input.CameraZRotation01;
  }
  if (kcc) {
    if (jump && kcc->IsGrounded()) {
      kcc->Move(dir * speed, jumpImpulse);
      // Sent by the state authority alone; if the predicting owner sent it too, the jump animation
      // would start twice.
      if (HasStateAuthority()) RPC_TriggerCharacterJump();
    } else {
      kcc->Move(dir * speed, 0);
    }
  }
  RotateToCameraYaw(input.CameraYaw);
  // The owner predicts movement but not shots. The forward check keeps a repeated tick from firing
  // again.
  if (HasStateAuthority() && pressed.IsSet(input.ButtonFire) && Runner() && Runner()->IsForward())
    HostFire(input);
}

void HunterPlayerController::RotateToCameraYaw(float targetYaw) {
  if (!kcc) return;
  const float dt = Runner() ? Runner()->DeltaTime() : 1.0f / 60.0f;
  const float current = kcc->LookYaw();
  // The body turns about the vertical axis only, hence pitch 0; looking up and down reaches the
  // model through AnimZRotation.
  kcc->SetLookRotation(
      current + DeltaAngle(current, targetYaw) * std::clamp(dt * rotationSpeed, 0.0f, 1.0f), 0);
}

// Rebuilds the shot from angles, so the client never sends a hit point. With limits of -80 and 80,
// a CameraZRotation01 of 0.75 gives a pitch of 40, which is downward. A shot that hits nothing
// ends at fireDistance.
void HunterPlayerController::HostAim(const PaintHideAndSeekHunterInputData& input,
                                     glm::vec3& origin, glm::vec3& endPoint) const {
  const bool crouching = input.CrouchHeld() && !input.JumpPressed();
  origin = GetTransform().Position() + (crouching ? crouchHeadOffset : headOffset);
  const float pitch =
      HunterCameraController::PitchFromZRotation01(input.CameraZRotation01, minPitch, maxPitch);
  const glm::vec3 dir = glm::angleAxis(glm::radians(input.CameraYaw), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)) *
                        glm::vec3(0, 0, 1);
  engine::RaycastHit hit;
  endPoint = CastShot(origin, dir, fireDistance, hit) ? hit.point : origin + dir * fireDistance;
}

bool HunterPlayerController::CastShot(const glm::vec3& origin, const glm::vec3& direction,
                                      float distance, engine::RaycastHit& hit) const {
  auto& physics = engine::PhysicsWorld::Of(GetApp());
  const net::PlayerRef me = Object() ? Object()->InputAuthority() : net::PlayerRef();
  // The first accepted hit is returned, which relies on RaycastAll listing the nearest hits first.
  for (const engine::RaycastHit& h : physics.RaycastAll(origin, direction, distance, fireMask,
                                                        engine::QueryTriggerInteraction::Ignore)) {
    HiderPlayerController* hider = nullptr;
    // The collider may sit on a child object, so the search climbs through the parents until it
    // finds a controller.
    for (engine::SceneObject* o = h.collider ? &h.collider->GetObject() : nullptr; o && !hider;
         o = o->Parent())
      hider = o->GetComponent<HiderPlayerController>();
    // The ray passes through a hider that belongs to the shooter and goes on to the next hit.
    if (hider && hider->Object() && hider->Object()->InputAuthority() == me) continue;
    hit = h;
    return true;
  }
  return false;
}

void HunterPlayerController::HostFire(const PaintHideAndSeekHunterInputData& input) {
  net::NetworkRunner* runner = Runner();
  if (!runner) return;
  // The cooldown is the host's: a client that fires faster is ignored. The ticks a cooldown
  // holds whole, so a device that waits one out always meets it; the round trip (which the
  // client reports) counts at most kMaxShotSlackSeconds and half a cooldown.
  const double rate = runner->TickRate();
  // At 60 ticks a second, 1.5 s makes 90 ticks. The small addition keeps a product such as 89.9999
  // from being floored to 89.
  const int cooldownTicks = static_cast<int>(std::floor(shootingCooldown * rate + 1e-3));
  const double trip = std::min({runner->GetPlayerRtt(Object()->InputAuthority()),
                                static_cast<double>(kMaxShotSlackSeconds), shootingCooldown / 2.0});
  // Rounded up in the player's favour: a trip of 0.04 s at 60 ticks is 2.4 and counts as 3. A
  // negative trip counts as none.
  const int slackTicks = static_cast<int>(std::ceil(std::max(trip, 0.0) * rate));
  // Comes before anything visible, so a refused shot neither plays an effect nor hits.
  if (!fireCooldown_.TryFire(runner->Tick(), cooldownTicks, slackTicks)) return;
  glm::vec3 origin, endPoint;
  HostAim(input, origin, endPoint);
  RPC_PlayShotEffect(origin, endPoint, Object()->InputAuthority());
  HostResolveShooting(origin, endPoint);
}

// Returns how many hiders were hit. It is 0 away from the server, for a shot with almost no
// length, and when there is no GameLogic to report to.
int HunterPlayerController::HostResolveShooting(const glm::vec3& origin, glm::vec3 const& end) {
  if (!Runner() || !Runner()->IsServer()) return 0;
  glm::vec3 endPoint = end;
  const glm::vec3 d = endPoint - origin;
  const float len = glm::length(d);
  if (len < 0.001f) return 0;
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(GetApp());
  engine::RaycastHit hit;
  // The given end usually lies right on a surface, where rounding could make a ray of exact length
  // fall short; the extra 0.1 makes sure it reaches.
  if (CastShot(origin, d / len, len + 0.1f, hit)) endPoint = hit.point;
  GameLogic* logic = gameLogic ? gameLogic : GameLogic::I();
  if (!logic) return 0;
  std::vector<HiderPlayerController*> victims;
  // A sphere around the impact decides the hit, so a near miss can count and one shot can catch
  // several hiders.
  for (engine::Collider* c : physics.OverlapSphere(endPoint, hitSphereRadius, fireMask,
                                                   engine::QueryTriggerInteraction::Ignore)) {
    HiderPlayerController* hider = nullptr;
    for (engine::SceneObject* o = &c->GetObject(); o && !hider; o = o->Parent())
      hider = o->GetComponent<HiderPlayerController>();
    if (!hider || !hider->IsValid() || hider->isDead) continue;
    if (hider->Object()->InputAuthority() == Object()->InputAuthority()) continue;
    // One kill per hider, however many of its colliders the sphere reaches.
    if (std::find(victims.begin(), victims.end(), hider) != victims.end()) continue;
    victims.push_back(hider);
  }
  // Reported after the search, so that handling one kill cannot disturb the colliders still being
  // looked through.
  for (HiderPlayerController* h : victims) logic->RPC_OnHiderKilled(h, this);
  return static_cast<int>(victims.size());
}

void HunterPlayerController::ShotReceived(const glm::vec3& start, const glm::vec3& end,
                                          net::PlayerRef owner) {
  // Skips peers whose local player is not in the game, and shots whose owner is not this hunter.
  if (!PlayerRegistry::IsLocalPlayerInGame() || !Object() || owner != Object()->InputAuthority())
    return;
  ++shotsFired_;
  GameLogic* logic = gameLogic ? gameLogic : GameLogic::I();
  if (logic)
    if (InGameUserDataContainer* record = logic->GetPlayerInGamData(owner)) record->score += 1;
  glm::vec3 from = start;
  // On the shooter's own screen the trail starts at the hands' muzzle instead of the head, where
  // it would run straight out of the eye. The end point is the same for all.
  if (HasInputAuthority() && hunterCameraController) {
    hunterCameraController->TriggerShot();
    from = hunterCameraController->GetLocalShotStartPoint(start);
  }
  if (HunterShotEffectPool* pool = HunterShotEffectPool::I()) pool->PlayShot(from, end);
}

void HunterPlayerController::TriggerJump() {
  if (characterAnimator) characterAnimator->SetTrigger("Jump");
}

void HunterPlayerController::Render() {
  BasePaintPlayerController::Render();
  UpdateCharacterAnimator();
}

void HunterPlayerController::UpdateCharacterAnimator() {
  if (!characterAnimator) return;
  characterAnimator->SetBool("Prone", AnimProne);
  characterAnimator->SetBool("Run", AnimRun);
  const float dt = GetApp().GetTime().deltaTime;
  // Ticks change the target in steps, so each frame closes part of the gap using frame time. The
  // lower limit on the damp time avoids a division by zero.
  dampedZ_ +=
      (AnimZRotation - dampedZ_) * std::clamp(dt / std::max(zRotationDampTime, 1e-4f), 0.0f, 1.0f);
  characterAnimator->SetFloat("ZRotation", dampedZ_);
  characterAnimator->SetFloat("Speed", AnimRun ? moveSpeed : 0.0f);
}

}  // namespace game::PaintAndSeek

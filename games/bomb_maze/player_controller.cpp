/*
 * Runs one seat's character, for people and bots alike. On each network tick it takes the input,
 * lets the host decide on death, detonation and bomb placing, and then moves the body. Contacts
 * feed the same host-side rules for power-ups and kicks. Results reach other peers through
 * networked state and RPCs, while Update only turns that state into animation, back bombs, buttons
 * and effects. The game logic can go away before this object does, so HasLogic must be asked
 * before its pointer is used.
 */
#include "games/bomb_maze/player_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/app/audio_service.h"
#include "core/app/character_model_config.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/autoplay.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "engine/app.h"
#include "engine/debug_keys.h"
#include "engine/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween_transform.h"
#include "engine/ui/text.h"
#include "engine/world/character_animator.h"
#include "engine/world/character_controller.h"
#include "games/bomb_maze/ai_controller.h"
#include "games/bomb_maze/animated_button.h"
#include "games/bomb_maze/bomb.h"
#include "games/bomb_maze/bomb_dummy.h"
#include "games/bomb_maze/effects.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/hud/player_name_indicator.h"
#include "games/bomb_maze/hud/power_up_collect_indicator_ui.h"
#include "games/bomb_maze/hud/power_up_inventory_ui.h"
#include "games/bomb_maze/power_up_spawner.h"
#include "games/bomb_maze/power_ups.h"
#include "games/bomb_maze/static_follow_camera.h"
#include "games/bomb_maze/terrain_texture_manager.h"
#include "net/network_runner.h"

namespace game::Vadiduriz {

namespace {
constexpr const char* kGameTweenId = "game";
// The same text that MakeBombDummy puts on a bomb's collider.
constexpr const char* kBombTag = "TypeB";
constexpr float kDeathImpulse = 250;
// Keeps the marker just above the floor, since two surfaces at the same height would flicker.
constexpr float kTileIndicatorLift = 0.02f;

// `dir` must not be zero, which can't be normalised, nor point straight up or down, where it lines
// up with the up vector.
glm::quat LookRotation(const glm::vec3& dir) {
  return glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
}
}  // namespace

// Full speed comes at half stick: 0.3 gives 0.6, and anything from 0.5 up gives 1.
float VadidurizPlayerController::SpeedFactor(float magnitude) {
  return std::clamp(2 * magnitude, 0.0f, 1.0f);
}

// Direction and strength are handled apart: the vector is normalised, then scaled by SpeedFactor.
// Past the dead zone, (0.3, 0, 0) at speed 5 gives 3 along x. The height part is dropped.
glm::vec3 VadidurizPlayerController::MoveVelocity(const glm::vec3& direction, float speed) {
  const float m = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (m < kDeadZone) return glm::vec3(0);
  return glm::vec3(direction.x / m, 0, direction.z / m) * SpeedFactor(m) * speed;
}

glm::vec3 VadidurizPlayerController::CharacterPosition() const {
  return GetTransform().Position();
}

// A bot never counts as local, even on a peer that has input authority over it, so it doesn't
// drive this screen's buttons, marker or haptics.
bool VadidurizPlayerController::IsLocalPlayer() const {
  return IsValid() && HasInputAuthority() && !IsAI;
}

// --- Coming alive and going

void VadidurizPlayerController::OnPlayerCharSpawned() {
  GameLoader* loader = GameLoader::Instance();
  auto* gc = loader ? dynamic_cast<GC_Vadiduriz*>(loader->currentGameController) : nullptr;
  gameLogic = gc ? gc->gameLogic : nullptr;
  if (!gameLogic) return;
  // A weak token that expires with the logic, which is how HasLogic notices that the raw pointer
  // is stale.
  logicLife = gameLogic->Token();
  gameLogic->OnPlayerControllerSpawned(this);
  terrainManager = gameLogic->terrainManager;
  const bool local = HasInputAuthority() && !IsAI;
  if (local) {
    if (gameLogic->FollowCamera)
      gameLogic->FollowCamera->SetTarget(interpolationTarget ? interpolationTarget
                                                             : &GetTransform());
    gameLogic->localController = this;
  }
  if (kcc) {
    // Falls four times as fast as the physics world: with gravity at -9.81 that is -39.24.
    kcc->gravity = 4 * engine::PhysicsWorld::Of(GetApp()).Gravity().y;
    // Only the host acts on hits. The flag stops a repeated spawn call from adding the handler
    // twice; despawning clears it.
    if (HasStateAuthority() && !subscribed_)
      kcc->onHit.Add(this, [this](const engine::ControllerHit& hit) { OnControllerHit(hit); });
  }
  if (powerUpCollectIndicatorUI && gameLogic->FollowCamera)
    powerUpCollectIndicatorUI->ConfigPowerUpUI(
        gameLogic->FollowCamera->Cam, interpolationTarget ? interpolationTarget : &GetTransform(),
        {0, 2, 0}, glm::vec3(2.3f));
  // A bot's brain; and the local player's, when a bot plays for it.
  if (IsAI || (local && AutoPlay::Of(GetApp()).enabled)) {
    // An existing brain is reused, so spawning again doesn't stack a second component.
    if (!aiController) aiController = &GetObject().AddComponent<VadidurizAiController>();
    aiController->InjectReferencesAndConfig(gameLogic, this);
  }
  if (characterModelConfig) {
    if (!IsAI) {
      characterModelConfig->ConfigChar(playerObject ? playerObject->AvatarIndex.Get() : 0, false);
    } else {
      auto* resources = ResourcesManager::I();
      // A seat not yet assigned may be negative, and as a size_t it would wrap to a huge number.
      // Seat 9 takes avatar 1.
      const int seat = std::max(inGamePlayerIndex.Get(), 0);
      if (resources && resources->useCustomAINames)
        characterModelConfig->ConfigChar(resources->aiAvatars[static_cast<size_t>(seat) % 8],
                                         false);
      else
        characterModelConfig->ConfigChar(0, true);
    }
  }
  if (powerUps) {
    // The power-ups are initialised before the inventory strip is pointed at them.
    powerUps->Init(gameLogic, this);
    if (local && gameLogic->localPlayerPowerUpInventoryUI)
      gameLogic->localPlayerPowerUpInventoryUI->Init(powerUps);
    powerUps->OnCapacityOrStatsChanged.Add(this, [this] { RecomputeBombStateAndUI(); });
  }
  // Set before the first refresh, which brings the back bombs and buttons to their starting state.
  subscribed_ = true;
  RecomputeBombStateAndUI();
}

// Listeners are removed before Shutdown, so a change raised by it can't call back into this
// controller. The logic's local controller is cleared only if it is still this one, so a successor
// isn't wiped.
void VadidurizPlayerController::OnPlayerCharDespawned(net::NetworkRunner*, bool) {
  if (powerUps) {
    powerUps->OnCapacityOrStatsChanged.RemoveAll(this);
    powerUps->Shutdown();
  }
  if (kcc) kcc->onHit.RemoveAll(this);
  subscribed_ = false;
  if (HasLogic() && gameLogic->localController == this) gameLogic->localController = nullptr;
}

// Also drops the terrain manager, which was obtained from the logic and is no more to be used than
// the logic itself.
bool VadidurizPlayerController::HasLogic() {
  if (gameLogic && logicLife.expired()) {
    gameLogic = nullptr;
    terrainManager = nullptr;
  }
  return gameLogic != nullptr;
}

// --- Bombs

bool VadidurizPlayerController::IsThereBombInCurrentCell() const {
  // Being const, this can't clear the stale pointers as HasLogic does, so it tests the token
  // itself.
  if (!gameLogic || !terrainManager || logicLife.expired()) return false;
  const glm::ivec2 c = terrainManager->WorldToCell(CharacterPosition());
  return gameLogic->IsThereBombAtCell(c.x, c.y);
}

// Only the host works out the answer: with 2 bombs allowed, 1 on the field gives true and 2 give
// false. Other peers return the HasBomb they already hold. Asking also refreshes the back bombs
// and buttons.
bool VadidurizPlayerController::HasBombToSpawn() {
  if (HasStateAuthority() && powerUps)
    HasBomb = currentSpawnedBombCount.Get() < powerUps->GetMaxBombCount();
  RefreshBombModels();
  return HasBomb;
}

// The result is dropped on purpose; the call is made for its side effects.
void VadidurizPlayerController::RecomputeBombStateAndUI() {
  HasBombToSpawn();
}

void VadidurizPlayerController::HasBombUpdated() {
  RefreshBombModels();
}

void VadidurizPlayerController::OnOwnBombGone() {
  if (!HasStateAuthority()) return;
  // Undoes the increment made in SpawnBomb. The floor of zero keeps an extra call from granting an
  // extra bomb.
  currentSpawnedBombCount = std::max(0, currentSpawnedBombCount.Get() - 1);
  RecomputeBombStateAndUI();
}

// Places a bomb without checking the limit or the cell, so the caller must have done both, as
// FixedUpdateNetwork does.
void VadidurizPlayerController::SpawnBomb(const glm::vec3& pos) {
  if (!HasLogic() || !HasStateAuthority() || !Runner()) return;
  const int id = ++gameLogic->currentBombId;
  // Snaps to the nearest whole coordinates: (3.4, 6.7) becomes (3, 7). Exact halves go to the even
  // number under the default rounding mode, so 2.5 becomes 2.
  const glm::vec3 at(std::nearbyint(pos.x), 0, std::nearbyint(pos.z));
  const bool remote = powerUps && powerUps->CanRemoteExplode();
  const int budget = powerUps ? powerUps->GetExplosionBudget() : 4;
  const int owner = inGamePlayerIndex;
  gameLogic->RPC_BombSpawned(at, id, remote ? 1 : 0, budget);
  gameLogic->RPC_RegisterBombMeta(id, budget, owner);
  // The callback captures budget, id and owner by value, so a power-up collected later doesn't
  // change a bomb already placed. The id ties this networked bomb to the one announced by the RPCs
  // above, and a kick finds it by that id.
  Runner()->Spawn(remote ? gameLogic->remoteBombTemplate : gameLogic->bombTemplate, at,
                  glm::quat(1, 0, 0, 0), Object()->InputAuthority(),
                  [this, budget, id, owner](net::NetworkRunner&, net::NetworkObject& o) {
                    if (auto* bomb = o.GetBehaviour<BombBase>()) {
                      bomb->explodeBudged = budget;
                      bomb->bombIndex = id;
                      bomb->ownerController = this;
                      bomb->owner = owner;
                    }
                  });
  currentSpawnedBombCount = currentSpawnedBombCount + 1;
  RecomputeBombStateAndUI();
}

void VadidurizPlayerController::TryKickBomb(int bombId) {
  if (!HasStateAuthority() || !HasLogic() || !terrainManager || !powerUps ||
      !powerUps->CanKickBomb() || isPlayerDead)
    return;
  for (BombBase* bomb : gameLogic->NetworkedBombs()) {
    // A sliding bomb is skipped, so the stream of contacts while touching it doesn't restart its
    // slide.
    if (!bomb || bomb->bombIndex != bombId || bomb->hasExploded || bomb->IsSliding()) continue;
    // The kick goes the way the character faces, flattened so that it has no vertical part.
    glm::vec3 facing = GetTransform().Forward();
    facing.y = 0;
    const glm::vec3 start = bomb->GetTransform().Position();
    glm::vec3 target;
    if (!terrainManager->TryFindBombKickTarget(start, facing, target)) return;
    // Keeps the bomb's own height, so it slides level. `start` was read before the slide begins,
    // so the RPC carries the true starting point.
    target.y = start.y;
    bomb->SlideTo(target);
    gameLogic->RPC_KickBomb(bombId, start, target);
    return;
  }
}

void VadidurizPlayerController::RefreshBombModels() {
  // Death has already released the back bombs, so they must no longer be switched by count.
  if (isPlayerDead) return;
  const int maxBombs = powerUps ? powerUps->GetMaxBombCount() : 1;
  // With 3 allowed, 1 placed and 4 models the result is 2, so models 0 and 1 show. The upper bound
  // is the number of models, which also caps the number on the button.
  const int available =
      std::clamp(maxBombs - currentSpawnedBombCount.Get(), 0, static_cast<int>(bombModels.size()));
  // Comes before the early return because the buttons also depend on the remote power-up and on
  // live bombs, which can change while the count stays the same.
  HandleButtons(available);
  if (available == _lastShownAvailable) return;
  for (size_t i = 0; i < bombModels.size(); ++i)
    if (bombModels[i] && !bombModels[i]->IsFree())
      bombModels[i]->GetObject().SetActive(static_cast<int>(i) < available);
  _lastShownAvailable = available;
}

void VadidurizPlayerController::HandleButtons(int availableBombs) {
  if (!HasLogic() || !IsLocalPlayer()) return;
  if (gameLogic->bombCountText) {
    gameLogic->bombCountText->text = std::to_string(availableBombs);
    if (engine::SceneObject* parent = gameLogic->bombCountText->GetObject().Parent())
      parent->SetActive(availableBombs > 0);
  }
  if (gameLogic->placeBombButton) gameLogic->placeBombButton->SetInteractable(availableBombs > 0);
  if (powerUps && powerUps->CanRemoteExplode() && gameLogic->remoteDetonateButton) {
    // The host has the actual list of bombs; another peer goes by the networked count instead.
    const bool live =
        HasStateAuthority() ? !spawnedBombs.empty() : currentSpawnedBombCount.Get() > 0;
    gameLogic->remoteDetonateButton->SetInteractable(live);
  }
}

// --- Input and the tick

bool VadidurizPlayerController::TryGetEffectiveInput(VadidurizInputData& input) {
  input = VadidurizInputData{};
  if (IsAI) {
    // Only the host thinks for a bot; elsewhere there is no input and the tick ends.
    if (!HasStateAuthority() || !aiController) return false;
    VadidurizInputData bot = aiController->BuildInput();
    // The bot's stick is flat, with x and y, while movement runs on the ground, so its y becomes
    // z.
    input.JoystickValue = {bot.JoystickValue.x, 0, bot.JoystickValue.y};
    input.Buttons = bot.Buttons;
    input = input.Sanitised();
    return true;
  }
  VadidurizInputData received;
  // When no input arrives for a tick, the last one is used again. The player keeps walking, and a
  // held button stays held, so the gap doesn't look like a release followed by a new press.
  if (GetInput(received)) _lastValidHumanInput = received.Sanitised();
  input = _lastValidHumanInput;
  return true;
}

void VadidurizPlayerController::FixedUpdateNetwork() {
  if (!HasLogic() || !gameLogic->IsGameRunning()) return;
  const bool host = HasStateAuthority();
  if (!host && CurrentPlayerState.Get() == PlayerState::PlaceBomb) return;
  // Checked before any input, so a player caught by a hazard can't place a bomb or move in the
  // same tick. An active shield skips the check.
  if (host && CurrentPlayerState.Get() != PlayerState::Dead && !isPlayerDead &&
      !(powerUps && powerUps->IsShieldOn()) && terrainManager &&
      terrainManager->IsWorldPositionHazard(CharacterPosition())) {
    CurrentPlayerState = PlayerState::Dead;
    RPC_PlayerDied();
    return;
  }
  // Both flags are tested because one is networked state and the other is set locally by
  // PlayerDied, and they needn't change at the same moment.
  if (CurrentPlayerState.Get() == PlayerState::Dead || isPlayerDead) return;
  VadidurizInputData input;
  if (!TryGetEffectiveInput(input)) return;
  // Only buttons that went down since the last handled tick count, so holding the button places
  // one bomb. The previous state must be stored after this comparison.
  const net::NetworkButtons pressed = input.Buttons.GetPressed(ButtonsPrevious.Get());
  ButtonsPrevious = input.Buttons;
  if (host) {
    if (pressed.IsSet(VadidurizInputData::BUTTON_REMOTE_EXPLODE) && powerUps &&
        powerUps->CanRemoteExplode() && !spawnedBombs.empty()) {
      // Works on a copy with the list already emptied, so the loop holds even if Explode leads to
      // changes in spawnedBombs. Detonation also comes before placing, so a bomb placed in this
      // tick isn't set off by the same press.
      std::vector<BombBase*> bombs = spawnedBombs;
      spawnedBombs.clear();
      for (BombBase* bomb : bombs)
        if (bomb && bomb->IsValid()) bomb->Explode();
    }
    if (pressed.IsSet(VadidurizInputData::BUTTON_PLACE_BOMB) && HasBombToSpawn() &&
        !IsThereBombInCurrentCell()) {
      SpawnBomb(CharacterPosition());
      CurrentPlayerState = PlayerState::PlaceBomb;
      RPC_PlaceBombTriggered();
    }
  }
  if (!kcc) return;
  const glm::vec3 d = input.JoystickValue;
  const float m = std::sqrt(d.x * d.x + d.z * d.z);
  // Returning here keeps the last facing and spares LookRotation a vector of almost no length.
  if (m < kDeadZone) {
    CurrentPlayerState = PlayerState::Stay;
    kcc->Move(glm::vec3(0));
    return;
  }
  CurrentPlayerState = PlayerState::Move;
  kcc->Move(MoveVelocity(d, moveSpeed));
  const float dt = Runner() ? Runner()->DeltaTime() : GetApp().GetTime().fixedDeltaTime;
  const glm::quat target = LookRotation({d.x, 0, d.z});
  // Turns by a share of the remaining angle that depends on elapsed time, so the feel doesn't
  // change with the tick rate. At a rate of 10 and a step of 0.02 s it is 1 - exp(-0.2), about 18%
  // per tick.
  kcc->SetLookRotation(
      glm::slerp(kcc->LookRotation(), target, 1 - std::exp(-rotationLerpSpeed * dt)));
}

// --- Contacts (the host decides)

void VadidurizPlayerController::OnTriggerEnter(engine::Collider& other) {
  OnContact(other);
}

void VadidurizPlayerController::OnTriggerStay(engine::Collider& other) {
  // Staying counts as well as entering, so a chest that becomes collectable while the player
  // stands in it is still picked up.
  OnContact(other);
}

void VadidurizPlayerController::OnControllerHit(const engine::ControllerHit& hit) {
  // Solid colliders report through the character controller, and such a hit may come without a
  // collider.
  if (hit.collider) OnContact(*hit.collider);
}

void VadidurizPlayerController::OnContact(engine::Collider& other) {
  // Trigger callbacks aren't limited to the host by subscription, so authority is checked here for
  // all routes.
  if (!HasStateAuthority() || isPlayerDead || !HasLogic() || !IsValid()) return;
  if (other.CompareTag(PowerUp::kTag)) {
    PowerUp* chest = other.GetObject().GetComponent<PowerUp>();
    // The collider may sit on a child, so the component is also looked for one level up.
    if (!chest && other.GetObject().Parent())
      chest = other.GetObject().Parent()->GetComponent<PowerUp>();
    if (!chest || !chest->canCollect || !powerUps) return;
    // Type and id are copied first, so nothing is read from the chest once its effects start. The
    // despawn request goes last.
    const VadidurizPowerUpType type = chest->powerUpType;
    const int id = chest->id;
    powerUps->RPC_OnPlayerGotPowerUp(static_cast<int32_t>(type));
    powerUps->ApplyPowerUp(type);
    if (gameLogic->powerUpSpawner)
      gameLogic->powerUpSpawner->RPC_DespawnPowerUp(id, CharacterPosition());
    return;
  }
  if (other.CompareTag(kBombTag)) {
    BombDummyBase* dummy = other.GetObject().GetComponent<BombDummyBase>();
    if (!dummy && other.GetObject().Parent())
      dummy = other.GetObject().Parent()->GetComponent<BombDummyBase>();
    // The thing touched is the bomb's visual; its id leads to the networked bomb that really
    // slides.
    if (dummy) TryKickBomb(dummy->bombId);
  }
}

// --- Death

void VadidurizPlayerController::PlaceBombTriggered() {
  if (!HasLogic() || !gameLogic->InPlayablePhase()) return;
  // Only raises a flag; the next Update during play turns it into a single animation trigger.
  triggerPlaceBomb = true;
}

void VadidurizPlayerController::PlayerDied() {
  // The dead check makes this run once, so a repeated call can't start a second fall or report the
  // death again.
  if (!HasLogic() || !gameLogic->InPlayablePhase() || isPlayerDead) return;
  if (nameIndicator) nameIndicator->DisableIndicator();
  isPlayerDead = true;
  if (kcc) {
    // The walking collider and body go off before the ragdoll comes on, so the two don't push
    // against each other.
    if (auto* collider = kcc->MainCollider()) collider->SetEnabled(false);
    if (auto* body = kcc->Body()) body->SetEnabled(false);
    kcc->SetEnabled(false);
  }
  StartRoutine(FallRoutine());
  if (ragdollController) ragdollController->SetRagdoll(true);
  if (IsLocalPlayer()) GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::RigidImpact);
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Vadiduriz_PlayerDie, 1, 1, 1);
  // Only the bombs still showing on the back are released; hidden ones stood for bombs already
  // placed.
  for (PlayerBackItem* item : bombModels)
    if (item && item->GetObject().ActiveSelf()) item->SetFree(gameLogic->GetObject());
  // Comes last, so listeners find the player already marked dead and the ragdoll on.
  gameLogic->InvokeOnPlayerDied(this);
}

engine::Routine VadidurizPlayerController::FallRoutine() {
  // Waits one physics step so the ragdoll, switched on right after this routine is started, is
  // active before it gets its upward push.
  co_await engine::WaitPhysicsStep();
  engine::Rigidbody* body = ragdollController ? ragdollController->MainRigidbody() : nullptr;
  if (body) body->AddForce(glm::vec3(0, kDeathImpulse, 0), engine::ForceMode::Impulse);
  co_await engine::WaitSeconds(2.5);
  if (body) {
    // The shrink lasts 0.5 s and so does the wait below, so the character is hidden when it has
    // reached zero size, about 3 s after death. Without a ragdoll body it disappears after 2.5 s.
    engine::TweenLocalScale(body->GetTransform(), 0.0f, 0.5f)
        .SetEase(engine::Ease::InBack)
        .SetId(kGameTweenId);
    co_await engine::WaitSeconds(0.5);
  }
  if (characterRoot) characterRoot->SetActive(false);
}

// --- Every frame

void VadidurizPlayerController::Update() {
  if (!HasLogic()) return;
  GameManager* phases = GameManager::I();
  if (!phases || phases->currentGamePhase != GamePhase::Game) {
    // Outside the game phase the animator is held at index 0, whatever the networked state says.
    if (animator) animator->SetInteger("AnimationIndex", 0);
    return;
  }
  RefreshBombModels();
  if (animator) {
    // The state's number is passed straight through, so the enum's order must match the animator's
    // indices.
    animator->SetInteger("AnimationIndex", static_cast<int>(CurrentPlayerState.Get()));
    if (triggerPlaceBomb) {
      animator->SetTrigger("ThrowBomb");
      triggerPlaceBomb = false;
    }
  }
  if (IsLocalPlayer() && !isPlayerDead && gameLogic->currentTileIndicator && terrainManager) {
    const glm::ivec2 c = terrainManager->WorldToCell(CharacterPosition());
    // The marker jumps from cell centre to cell centre instead of gliding with the player; its
    // height is replaced by the floor's.
    glm::vec3 p = terrainManager->CellCenterWorld(c.x, c.y);
    p.y = GC_Vadiduriz::kFloorY + kTileIndicatorLift;
    gameLogic->currentTileIndicator->GetTransform().SetPosition(p);
  }
  if (shieldEffect)
    shieldEffect->SetActive(powerUps && powerUps->IsShieldOn() && !isPlayerDead &&
                            CurrentPlayerState.Get() != PlayerState::Dead);
  if (engine::kDebugKeys) DebugKeys();
}

// Each controller runs this on its own, so one key press acts on all the characters on this peer.
// The budget keys need authority and step by 4.
void VadidurizPlayerController::DebugKeys() {
  const engine::Input& input = GetApp().GetInput();
  if (input.GetKeyDown(engine::Key::T) && animator) animator->SetTrigger("ThrowBomb");
  if (!powerUps || !HasStateAuthority()) return;
  if (input.GetKeyDown(engine::Key::Num1))
    powerUps->ExplosionBudget = powerUps->ExplosionBudget - 4;
  if (input.GetKeyDown(engine::Key::Num2))
    powerUps->ExplosionBudget = powerUps->ExplosionBudget + 4;
}

}  // namespace game::Vadiduriz

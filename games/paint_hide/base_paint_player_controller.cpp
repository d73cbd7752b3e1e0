/*
 * Carries the behaviour that hiders and hunters have in common. On spawn a controller registers
 * with the round and finds its character components; on each network tick it is either held in
 * place or fed checked input through TickPlayer; on each render the owner-only objects are
 * switched on or off. The lock and the teleport write networked state, so both return early
 * without state authority.
 */
#include "games/paint_hide/base_paint_player_controller.h"

#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/game_logic.h"
#include "net/network_runner.h"
#include "net/network_transform.h"

namespace game::PaintAndSeek {

void BasePaintPlayerController::OnPlayerCharSpawned() {
  gameLogic = GameLogic::I();
  if (gameLogic) gameLogic->RegisterController(this);
  if (!kcc) kcc = GetObject().GetComponent<engine::CharacterController>();
  if (!netTransform) netTransform = GetObject().GetComponent<net::NetworkTransform>();
  if (kcc) {
    // The world's gravity is kept so that RestoreDefaultGravity can bring it back after a subclass
    // has changed kcc->gravity.
    defaultGravity = engine::PhysicsWorld::Of(GetApp()).Gravity().y;
    kcc->gravity = defaultGravity;
  }
  OnPaintPlayerSpawned();
}

void BasePaintPlayerController::OnPlayerCharDespawned(net::NetworkRunner*, bool) {
  OnPaintPlayerDespawned();
}

void BasePaintPlayerController::SetGameplayLocked(bool locked) {
  if (!HasStateAuthority()) return;
  if (locked) LockedPosition = GetTransform().Position();
  IsGameplayLocked = locked;
}

void BasePaintPlayerController::TeleportToSpawnPoint() {
  if (!HasStateAuthority() || !gameLogic || !kcc) return;
  // The lock position has to move too, or the next locked tick would pull the character back to
  // where it was.
  if (IsGameplayLocked) LockedPosition = gameLogic->spawnPosition;
  RestoreDefaultGravity();
  OnBeforeTeleportToSpawnPoint();
  kcc->Teleport(gameLogic->spawnPosition);
  kcc->ResetVelocity();
  if (netTransform) netTransform->Teleport(gameLogic->spawnPosition, GetTransform().Rotation());
  OnTeleportedToSpawnPoint();
}

void BasePaintPlayerController::RestoreDefaultGravity() {
  if (kcc) kcc->gravity = defaultGravity;
}

void BasePaintPlayerController::FixedUpdateNetwork() {
  if (!HasStateAuthority() && !HasInputAuthority()) return;
  if (IsGameplayLocked) {
    if (kcc) kcc->Teleport(LockedPosition);
    return;
  }
  PaintHideAndSeekInputData input{};
  // Without input for this tick the player is still ticked, with zeroed input.
  if (!GetInput(input)) input = {};
  // What a peer sends is taken only within range.
  input.MoveInput = ClampMove(input.MoveInput);
  // One NaN or infinite component drops the whole look delta.
  if (!std::isfinite(input.LookDelta.x) || !std::isfinite(input.LookDelta.y))
    input.LookDelta = glm::vec2(0);
  TickPlayer(input);
}

void BasePaintPlayerController::Render() {
  if (HasInputAuthority()) {
    EnableLocalObjects();
    RenderLocalPlayer();
  } else {
    DisableLocalObjects();
  }
}

}  // namespace game::PaintAndSeek

/*
 * Turns a player's overlap into an event on all peers: the state authority spots it and sends the
 * RPC, and Triggered then fires the event, sets the flag and may start the timed reset.
 */
#include "games/trap_platformer/trigger_area.h"

#include "core/app/game_manager.h"
#include "engine/physics/collider.h"
#include "games/trap_platformer/player_controller.h"

namespace game::ZivuZazarave {

void TriggerArea::OnTriggerEnter(engine::Collider& other) {
  Consider(other);
}

void TriggerArea::OnTriggerStay(engine::Collider& other) {
  // A player still standing inside after a reset sets the area off again, without having to leave
  // first.
  Consider(other);
}

void TriggerArea::Consider(engine::Collider& other) {
  if (!IsValid() || !HasStateAuthority() || triggered) return;
  if (!other.CompareTag(PlayerController::kPlayerTag)) return;
  RPC_OnTriggered();
}

void TriggerArea::Triggered() {
  GameManager* phases = GameManager::I();
  // Outside the Game phase the flag stays clear, so a later overlap can still count.
  if (!phases || phases->currentGamePhase != GamePhase::Game) return;
  OnTriggered.Invoke();
  triggered = true;
  if (ResetAfterTrigger) StartRoutine(ResetLater());
}

engine::Routine TriggerArea::ResetLater() {
  co_await engine::WaitSeconds(ResetTime);
  triggered = false;
  OnReset.Invoke();
}

}  // namespace game::ZivuZazarave

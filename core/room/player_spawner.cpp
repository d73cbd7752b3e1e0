/*
 * Turns the session's join and leave hooks into player records on the host: a join spawns a record
 * for that player, a leave announces and despawns it. Pausing the app raises a flag that makes the
 * join path disconnect newcomers, and a routine lowers it one frame after resuming.
 */
#include "core/room/player_spawner.h"

#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/log.h"
#include "engine/text.h"
#include "net/network_runner.h"

namespace game {

void PlayerSpawner::PlayerJoined(net::PlayerRef player) {
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->IsServer()) return;
  if (blockJoins) {
    engine::LogInfo(
        engine::text::Format("[PlayerSpawner] Rejecting delayed join: {0}", player.ToString()));
    runner->Disconnect(player);
    return;
  }
  if (!runner->CanSpawn() || !player.IsRealPlayer()) return;
  runner->Spawn(playerObject, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), player);
}

void PlayerSpawner::PlayerLeft(net::PlayerRef player) {
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->IsServer() || !PlayerRegistry::Instance()) return;
  PlayerObject* record = PlayerRegistry::GetPlayer(player);
  if (!record) return;
  // The notice reads the nickname and the kicked flag from the record, so it goes out before the
  // despawn.
  PlayerRegistry::Instance()->RPC_LeftNotification(record->Nickname->Value(), record->isKicked);
  if (record->Object()) runner->Despawn(record->Object());
}

void PlayerSpawner::OnApplicationPause(bool paused) {
  // Without this, a second pause within the one-frame wait would have its block lifted by the
  // earlier routine.
  if (unblock_ && IsRoutineRunning(unblock_)) StopRoutine(unblock_);
  unblock_ = 0;
  if (paused)
    blockJoins = true;
  else
    unblock_ = StartRoutine(UnblockNextFrame());
}

engine::Routine PlayerSpawner::UnblockNextFrame() {
  co_await engine::NextFrame();
  blockJoins = false;
}

}  // namespace game

#pragma once

#include "core/room/room_templates.h"
#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/player_ref.h"

namespace game {

// Host side of the room manager object: spawns a player record for each joining player and
// despawns it when the player leaves; refuses joins while the host app is in the background.
// On clients its hooks do nothing.
class PlayerSpawner : public net::NetworkBehaviour {
 public:
  // The record template to spawn.
  net::NetworkPrefabId playerObject = kPlayerObjectTemplateId;
  // Set while the app is paused.
  bool blockJoins = false;

  void PlayerJoined(net::PlayerRef player) override;
  void PlayerLeft(net::PlayerRef player) override;

 protected:
  void OnApplicationPause(bool paused) override;

 private:
  engine::Routine UnblockNextFrame();
  engine::RoutineHandle unblock_ = 0;
};

}  // namespace game

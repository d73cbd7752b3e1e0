#pragma once

#include <vector>

#include "core/app/game_phase.h"

namespace net {
class NetworkRunner;
}

namespace game {

class PlayerObject;

// What the lobby screens ask of the session and the room, in the current App.
// The session manager's live runner, or null.
net::NetworkRunner* SessionRunner();
// A runner exists and this peer hosts it.
bool IsSessionHost();
// Menu when there is no phase machine.
GamePhase CurrentPhase();
// The host has a game on its way: loading, counting down, or spawned.
bool IsLoadUnderWay();
// The room's players whose records are not under this peer's input authority.
std::vector<PlayerObject*> OtherRoomPlayers();

}  // namespace game

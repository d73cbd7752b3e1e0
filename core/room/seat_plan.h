#pragma once

// The host's plan of a game's seats: the game's players first, in the session's order, then its
// bots. The plan travels on the game controller (so every peer knows which seats it waits for),
// and each seat's number is written into its controller before the controller is spawned.

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "net/network_object.h"
#include "net/player_ref.h"

namespace net {
class NetworkRunner;
}

namespace game {

class GameController;

// How a game names its bots. A bot's input authority is `base` plus its seat number (or its
// number among the bots), a reference no peer owns; a game whose bots have no input authority
// at all says so.
struct BotIds {
  enum class Counting { Seat, Bot };
  int base = 1000;
  Counting counting = Counting::Seat;
  bool noAuthority = false;

  net::PlayerRef For(int seat, int botNumber) const;
};

struct PlannedSeat {
  // The player's reference, or the bot's made-up one (none for a bot without authority).
  net::PlayerRef authority;
  int seat = 0;
  bool bot = false;
};

// Games never plan more seats than this.
inline constexpr int kMaxSeats = 16;

// The game's players: the session's active players whose record plays the game, in the
// session's order.
std::vector<net::PlayerRef> GamePlayers(const net::NetworkRunner& runner);

// The players' seats (0, 1, ...), then `bots` bots numbered on; at most kMaxSeats seats.
std::vector<PlannedSeat> PlanSeats(const std::vector<net::PlayerRef>& players, int bots,
                                   const BotIds& ids = {});

// Host: records the plan on the controller, then spawns every seat from `templateId`, calling
// `writeSeat` before each spawn (the game writes its seat number and bot flag there). `where`
// gives a seat's position and rotation. Returns the spawned objects (null where a spawn failed,
// with an error logged under `tag`).
struct SeatSpawn {
  net::NetworkPrefabId templateId = 0;
  std::function<void(const PlannedSeat&, glm::vec3&, glm::quat&)> where;
  std::function<void(net::NetworkObject&, const PlannedSeat&)> writeSeat;
  std::string tag = "[Game]";
};
std::vector<net::NetworkObject*> SpawnSeats(GameController& controller,
                                            const std::vector<PlannedSeat>& plan,
                                            const SeatSpawn& spawn);

// Host: records a plan without spawning (for games that spawn their seats themselves).
void RecordSeatPlan(GameController& controller, const std::vector<PlannedSeat>& plan);

// Every peer: the plan as the host recorded it; empty until it has arrived.
std::vector<PlannedSeat> ReadSeatPlan(const GameController& controller);

// Every peer: the planned seat is still owed to the game (a bot's, or a player's who is still in
// the room).
bool SeatStillOwed(const PlannedSeat& seat);

}  // namespace game

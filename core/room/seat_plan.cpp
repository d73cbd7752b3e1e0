/*
 * Builds a game's seating on the host, publishes it through the controller's networked fields and
 * spawns one object per seat. PlanSeats turns the player list and a bot count into seats,
 * SpawnSeats records that plan before spawning, and ReadSeatPlan rebuilds it from the same fields
 * on any peer. SeatStillOwed then tells whether a planned seat is still worth waiting for.
 */
#include "core/room/seat_plan.h"

#include <algorithm>

#include "core/room/game_controller.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/log.h"
#include "net/network_runner.h"

namespace game {

net::PlayerRef BotIds::For(int seat, int botNumber) const {
  if (noAuthority) return net::PlayerRef::None();
  // With base 1000 and two players, the first bot sits in seat 2 and gets 1002 when counting by
  // seat, or 1000 when counting by bot.
  return net::PlayerRef(base + (counting == Counting::Seat ? seat : botNumber));
}

std::vector<net::PlayerRef> GamePlayers(const net::NetworkRunner& runner) {
  std::vector<net::PlayerRef> players;
  for (net::PlayerRef player : runner.ActivePlayers()) {
    PlayerObject* record = PlayerRegistry::GetPlayer(player);
    if (record && record->isPlaying) players.push_back(player);
  }
  return players;
}

std::vector<PlannedSeat> PlanSeats(const std::vector<net::PlayerRef>& players, int bots,
                                   const BotIds& ids) {
  std::vector<PlannedSeat> plan;
  for (net::PlayerRef player : players) {
    // Players past the sixteenth get no seat, and bots only fill what the players leave free.
    if (static_cast<int>(plan.size()) >= kMaxSeats) break;
    plan.push_back({player, static_cast<int>(plan.size()), false});
  }
  for (int k = 0; k < bots && static_cast<int>(plan.size()) < kMaxSeats; ++k) {
    const int seat = static_cast<int>(plan.size());
    plan.push_back({ids.For(seat, k), seat, true});
  }
  return plan;
}

void RecordSeatPlan(GameController& controller, const std::vector<PlannedSeat>& plan) {
  if (!controller.IsValid() || !controller.HasStateAuthority()) return;
  const int count = std::min(static_cast<int>(plan.size()), kMaxSeats);
  int32_t bots = 0;
  // Starting from a fresh array means seats past `count` carry nothing over from an earlier plan.
  net::NetworkArray<net::PlayerRef, kMaxSeats> authorities;
  for (int i = 0; i < count; ++i) {
    authorities.Set(i, plan[static_cast<size_t>(i)].authority);
    // One bit per seat: bots in seats 2 and 3 give 4 + 8 = 12. Sixteen seats fit in the 32-bit
    // field.
    if (plan[static_cast<size_t>(i)].bot) bots |= 1 << i;
  }
  controller.plannedSeatAuthority = authorities;
  controller.plannedBotSeats = bots;
  controller.plannedSeatCount = count;
}

std::vector<PlannedSeat> ReadSeatPlan(const GameController& controller) {
  std::vector<PlannedSeat> plan;
  if (!controller.IsValid()) return plan;
  // The upper bound keeps the loop inside the 16-entry array whatever count was received; -1 and 0
  // both give an empty plan.
  const int count = std::clamp(controller.plannedSeatCount.Get(), -1, kMaxSeats);
  const int32_t bots = controller.plannedBotSeats;
  for (int i = 0; i < count; ++i)
    plan.push_back({controller.plannedSeatAuthority->Get(i), i, ((bots >> i) & 1) != 0});
  return plan;
}

bool SeatStillOwed(const PlannedSeat& seat) {
  if (seat.bot) return true;
  net::NetworkRunner* runner = PlayerRegistry::CurrentRunner();
  // A player needs both a record and an active session entry; with no runner, the record alone
  // decides.
  return PlayerRegistry::GetPlayer(seat.authority) != nullptr &&
         (!runner || runner->IsPlayerActive(seat.authority));
}

std::vector<net::NetworkObject*> SpawnSeats(GameController& controller,
                                            const std::vector<PlannedSeat>& plan,
                                            const SeatSpawn& spawn) {
  std::vector<net::NetworkObject*> spawned;
  net::NetworkRunner* runner = controller.Runner();
  if (!runner || !runner->IsServer()) return spawned;
  RecordSeatPlan(controller, plan);
  for (const PlannedSeat& seat : plan) {
    glm::vec3 position(0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (spawn.where) spawn.where(seat, position, rotation);
    // The callback keeps a pointer to the caller's `spawn`, so it must run before this function
    // returns; the seat is copied.
    const SeatSpawn* s = &spawn;
    net::NetworkObject* object =
        runner->Spawn(spawn.templateId, position, rotation, seat.authority,
                      [s, seat](net::NetworkRunner&, net::NetworkObject& o) {
                        if (s->writeSeat) s->writeSeat(o, seat);
                      });
    if (!object) engine::LogError(spawn.tag + " Could not spawn seat " + std::to_string(seat.seat));
    // A failed spawn is kept as null so that result i still belongs to plan entry i.
    spawned.push_back(object);
  }
  return spawned;
}

}  // namespace game

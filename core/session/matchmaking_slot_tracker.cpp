/*
 * Admits or refuses players by adding the seats already taken to the seats promised but not yet
 * filled. CanAccept gives the verdict without recording it, Reserve then holds a place, and
 * ConfirmJoined releases that place once the player counts as active. Places that are not
 * confirmed lapse by the clock. The seat counts come from the connection tokens and are worked out
 * anew on each call; the list of reservations is the state that lasts between calls.
 */
#include "core/session/matchmaking_slot_tracker.h"

#include <algorithm>

#include "core/session/matchmaking_connection_token.h"
#include "core/session/matchmaking_session_policy.h"
#include "engine/app.h"
#include "net/network_runner.h"

namespace game {

MatchmakingSlotTracker::MatchmakingSlotTracker(Clock clock) : clock_(std::move(clock)) {}

// With neither a clock nor an App the time stays at 0, so reservations made then do not run out.
double MatchmakingSlotTracker::Now() const {
  if (clock_) return clock_();
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->GetTime().realtimeSinceStartup : 0.0;
}

std::vector<RoomSeat> MatchmakingSlotTracker::SeatsOf(const net::NetworkRunner& runner) {
  std::vector<RoomSeat> seats;
  net::PlayerRef local = runner.LocalPlayer();
  for (net::PlayerRef p : runner.ActivePlayers()) {
    RoomSeat seat;
    seat.player = p;
    seat.isLocal = p == local;
    // The local seat keeps an empty token; CountPlayers tests isLocal first and does not read it.
    if (!seat.isLocal) seat.token = runner.GetPlayerConnectionToken(p);
    seats.push_back(std::move(seat));
  }
  return seats;
}

void MatchmakingSlotTracker::CountPlayers(const std::vector<RoomSeat>& seats,
                                          int& matchmakingPlayers, int& invitedPlayers) {
  matchmakingPlayers = 0;
  invitedPlayers = 0;
  for (const RoomSeat& seat : seats) {
    std::string version;
    LobbyJoinIntent intent;
    // The order matters: intent has no initial value and may be read only after TryParse succeeds.
    bool matchmaking =
        seat.isLocal || (MatchmakingConnectionToken::TryParse(seat.token, version, intent) &&
                         intent == LobbyJoinIntent::Matchmaking);
    ++(matchmaking ? matchmakingPlayers : invitedPlayers);
  }
}

void MatchmakingSlotTracker::CountPlayers(const net::NetworkRunner& runner, int& matchmakingPlayers,
                                          int& invitedPlayers) {
  CountPlayers(SeatsOf(runner), matchmakingPlayers, invitedPlayers);
}

// Unlike CountPlayers, this gives the local player no special treatment: the token alone decides.
bool MatchmakingSlotTracker::TryGetPlayerIntent(const net::NetworkRunner& runner,
                                                net::PlayerRef player, LobbyJoinIntent& intent) {
  std::string version;
  return MatchmakingConnectionToken::TryParse(runner.GetPlayerConnectionToken(player), version,
                                              intent);
}

bool MatchmakingSlotTracker::CanAccept(const std::vector<RoomSeat>& seats, RoomLobbyType lobbyType,
                                       LobbyJoinIntent intent, bool matchmakingClosed,
                                       std::string& refusalReason) {
  refusalReason.clear();
  // Lapsed reservations must go first, or they would still take up room in the sums below.
  RemoveExpiredReservations();
  int active = static_cast<int>(seats.size());
  // The newcomer needs one place, hence the minus one: 6 active and 1 pending make 7 and pass, 7
  // and 1 make 8 and are refused.
  if (active + CountPending() > MatchmakingSessionPolicy::MaxRoomPlayers - 1) {
    refusalReason = "Room is full.";
    return false;
  }
  if (lobbyType == RoomLobbyType::Matchmaking) {
    int matchmakingPlayers = 0, invitedPlayers = 0;
    CountPlayers(seats, matchmakingPlayers, invitedPlayers);
    if (intent == LobbyJoinIntent::Matchmaking) {
      // A started game shuts out matchmaking joins only; room-code joins go on to the invite
      // limit.
      if (matchmakingClosed) {
        refusalReason = "Matchmaking is closed because the game started.";
        return false;
      }
      // The local player takes one of the four seats: with two matched players and one pending the
      // sum is 4, above 3, so the join is refused.
      if (CountPending(LobbyJoinIntent::Matchmaking) + matchmakingPlayers >
          MatchmakingSessionPolicy::MaxMatchmakingPlayers - 1) {
        refusalReason = "All matchmaking slots are occupied.";
        return false;
      }
    } else if (CountPending(LobbyJoinIntent::RoomCode) + invitedPlayers >
               MatchmakingSessionPolicy::MaxInvitedPlayers - 1) {
      refusalReason = "All invite slots are occupied.";
      return false;
    }
  } else if (intent == LobbyJoinIntent::Matchmaking) {
    refusalReason = "Private rooms only accept room-code joins.";
    return false;
  }
  // Nothing is held yet. Without a Reserve before the next check, two requests could both be given
  // the last seat.
  return true;
}

bool MatchmakingSlotTracker::CanAccept(const net::NetworkRunner& runner, RoomLobbyType lobbyType,
                                       LobbyJoinIntent intent, bool matchmakingClosed,
                                       std::string& refusalReason) {
  return CanAccept(SeatsOf(runner), lobbyType, intent, matchmakingClosed, refusalReason);
}

void MatchmakingSlotTracker::Reserve(LobbyJoinIntent intent) {
  RemoveExpiredReservations();
  // The entry names no player, and repeated calls add separate entries, one place each.
  _pendingReservations.push_back({intent, Now() + ReservationLifetimeSeconds});
}

// Until this runs, a player who is already active is counted twice, as a seat and as a
// reservation.
void MatchmakingSlotTracker::ConfirmJoined(std::span<const uint8_t> token) {
  std::string version;
  LobbyJoinIntent intent;
  if (!MatchmakingConnectionToken::TryParse(token, version, intent)) return;
  RemoveExpiredReservations();
  // Reservations of one intent are interchangeable, so the earliest added is dropped, whoever it
  // was made for.
  auto it = std::find_if(_pendingReservations.begin(), _pendingReservations.end(),
                         [intent](const PendingReservation& r) { return r.Intent == intent; });
  if (it != _pendingReservations.end()) _pendingReservations.erase(it);
}

void MatchmakingSlotTracker::ConfirmJoined(const net::NetworkRunner& runner,
                                           net::PlayerRef player) {
  ConfirmJoined(runner.GetPlayerConnectionToken(player));
}

int MatchmakingSlotTracker::CountPending(LobbyJoinIntent intent) const {
  return static_cast<int>(
      std::count_if(_pendingReservations.begin(), _pendingReservations.end(),
                    [intent](const PendingReservation& r) { return r.Intent == intent; }));
}

void MatchmakingSlotTracker::RemoveExpiredReservations() {
  double now = Now();
  // The deadline itself counts as expired: a place reserved at 100.0 is gone at 115.0.
  std::erase_if(_pendingReservations,
                [now](const PendingReservation& r) { return r.ExpiresAt <= now; });
}

void MatchmakingSlotTracker::Reset() {
  _pendingReservations.clear();
}

int MatchmakingSlotTracker::GetInvitedPlayerCount(const net::NetworkRunner& runner) {
  int matchmakingPlayers = 0, invitedPlayers = 0;
  CountPlayers(runner, matchmakingPlayers, invitedPlayers);
  return invitedPlayers;
}

// Reservations are not subtracted, since a static method cannot see them. The floor of 0 covers
// more than four matchmaking players.
int MatchmakingSlotTracker::GetAvailableMatchmakingSlots(const net::NetworkRunner& runner) {
  int matchmakingPlayers = 0, invitedPlayers = 0;
  CountPlayers(runner, matchmakingPlayers, invitedPlayers);
  return std::max(0, MatchmakingSessionPolicy::MaxMatchmakingPlayers - matchmakingPlayers);
}

}  // namespace game

#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/session_types.h"
#include "net/player_ref.h"

namespace net {
class NetworkRunner;
}

namespace game {

// One connected player as the host's admission sees it.
struct RoomSeat {
  net::PlayerRef player;
  bool isLocal = false;
  std::vector<uint8_t> token;  // the connection token the host kept
};

// Seat counting, short-lived reservations for admitted players, and the admission rule.
class MatchmakingSlotTracker {
 public:
  static constexpr double ReservationLifetimeSeconds = 15.0;

  struct PendingReservation {
    LobbyJoinIntent Intent = LobbyJoinIntent::RoomCode;
    double ExpiresAt = 0;  // real seconds since start-up
  };

  // Real seconds since start-up; the current App's clock when not given.
  using Clock = std::function<double()>;
  explicit MatchmakingSlotTracker(Clock clock = nullptr);

  // The runner's active players with their kept tokens.
  static std::vector<RoomSeat> SeatsOf(const net::NetworkRunner& runner);
  // The local player counts as matchmaking; others by their token's intent, invited when it
  // does not parse.
  static void CountPlayers(const std::vector<RoomSeat>& seats, int& matchmakingPlayers,
                           int& invitedPlayers);
  static void CountPlayers(const net::NetworkRunner& runner, int& matchmakingPlayers,
                           int& invitedPlayers);
  static bool TryGetPlayerIntent(const net::NetworkRunner& runner, net::PlayerRef player,
                                 LobbyJoinIntent& intent);

  bool CanAccept(const std::vector<RoomSeat>& seats, RoomLobbyType lobbyType,
                 LobbyJoinIntent intent, bool matchmakingClosed, std::string& refusalReason);
  bool CanAccept(const net::NetworkRunner& runner, RoomLobbyType lobbyType, LobbyJoinIntent intent,
                 bool matchmakingClosed, std::string& refusalReason);
  void Reserve(LobbyJoinIntent intent);
  // Drops the first reservation of the token's intent; nothing when the token does not parse.
  void ConfirmJoined(std::span<const uint8_t> token);
  void ConfirmJoined(const net::NetworkRunner& runner, net::PlayerRef player);
  int CountPending(LobbyJoinIntent intent) const;
  int CountPending() const { return static_cast<int>(_pendingReservations.size()); }
  void RemoveExpiredReservations();
  void Reset();

  static int GetInvitedPlayerCount(const net::NetworkRunner& runner);
  static int GetAvailableMatchmakingSlots(const net::NetworkRunner& runner);

  const std::vector<PendingReservation>& Reservations() const { return _pendingReservations; }

 private:
  double Now() const;

  Clock clock_;
  std::vector<PendingReservation> _pendingReservations;
};

}  // namespace game

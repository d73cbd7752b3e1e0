#pragma once

#include <cstdint>

// RoomLobbyType and PlayerLobbyConnectType.
#include "core/room/session_hooks.h"

namespace game {

// Why a client asks to join, sent in its connection token.
enum class LobbyJoinIntent : int32_t { RoomCode = 0, Matchmaking = 1 };

// Which side of a join by code runs the older version.
enum class VersionMismatchType : int32_t { ClientOutdated = 0, HostOutdated = 1 };

inline const char* RoomLobbyTypeName(RoomLobbyType type) {
  switch (type) {
    case RoomLobbyType::Private:
      return "Private";
    case RoomLobbyType::Matchmaking:
      return "Matchmaking";
  }
  return "Unknown";
}

inline const char* PlayerLobbyConnectTypeName(PlayerLobbyConnectType type) {
  switch (type) {
    case PlayerLobbyConnectType::Host:
      return "Host";
    case PlayerLobbyConnectType::WithMatchmaking:
      return "WithMatchmaking";
    case PlayerLobbyConnectType::WithCode:
      return "WithCode";
  }
  return "Unknown";
}

inline const char* VersionMismatchTypeName(VersionMismatchType type) {
  switch (type) {
    case VersionMismatchType::ClientOutdated:
      return "ClientOutdated";
    case VersionMismatchType::HostOutdated:
      return "HostOutdated";
  }
  return "Unknown";
}

}  // namespace game

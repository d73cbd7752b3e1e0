#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/session/session_types.h"
#include "net/net_types.h"

namespace game {

// A version number of two to four non-negative integers separated by dots. Missing parts are
// -1, so 1.4 sorts below 1.4.0.
struct ParsedVersion {
  std::array<int32_t, 4> parts{-1, -1, -1, -1};
  int count = 0;

  int32_t Major() const { return parts[0]; }
  int32_t Minor() const { return parts[1]; }
  auto operator<=>(const ParsedVersion& other) const { return parts <=> other.parts; }
  bool operator==(const ParsedVersion& other) const { return parts == other.parts; }
};

// The room's advertisement: property keys, writing and reading them, and the version rules.
// Functions that compare against this app take its version string.
class MatchmakingSessionPolicy {
 public:
  static constexpr int MaxRoomPlayers = 8;
  static constexpr int MaxMatchmakingPlayers = 4;
  static constexpr int MaxInvitedPlayers = 4;
  static constexpr int ConnectionProtocolVersion = 2;

  static constexpr const char* AppVersionPropertyKey = "appVer";
  static constexpr const char* CompatibilityVersionPropertyKey = "appCompatVer";
  static constexpr const char* MatchmakingSlotsPropertyKey = "mmSlots";
  static constexpr const char* InviteSlotsPropertyKey = "inviteSlots";
  static constexpr const char* LobbyTypePropertyKey = "lobbyType";
  static constexpr const char* GameStartedPropertyKey = "gameStarted";
  static constexpr const char* ConnectionProtocolPropertyKey = "joinProto";

  // The seven properties; the seat counts are clamped to 0..3 and 0..7.
  static net::SessionPropertyMap CreateProperties(std::string_view appVersion,
                                                  RoomLobbyType lobbyType, int matchmakingSlots,
                                                  int inviteSlots, bool gameStarted);

  static std::optional<ParsedVersion> TryParseVersion(std::string_view version);
  // "Major.Minor", or the first two dot pieces of a version that does not parse.
  static std::string GetCompatibilityVersion(std::string_view appVersion);
  static bool IsSameMinorVersion(std::string_view first, std::string_view second);
  static VersionMismatchType CompareVersions(std::string_view clientVersion,
                                             std::string_view hostVersion);

  static bool IsCompatibleVersion(const net::SessionInfo* session, std::string_view appVersion);
  static VersionMismatchType GetVersionMismatch(const net::SessionInfo* session,
                                                std::string_view appVersion);

  // "lobbyType" as a defined kind; otherwise false with Private.
  static bool TryGetLobbyType(const net::SessionInfo* session, RoomLobbyType& out);
  static bool HasRoomCodeSlot(const net::SessionInfo* session, RoomLobbyType lobbyType);
  static bool UsesCurrentConnectionProtocol(const net::SessionInfo* session);
  static bool IsMatchmakingCandidate(const net::SessionInfo* session, std::string_view appVersion);
  // What a matchmaking browse asks the cloud to list first: the properties a candidate has
  // (this app's compatibility version, a matchmaking room of the current protocol whose game
  // has not started, a free matchmaking seat). The browse still checks each room itself.
  static std::vector<net::PropertyCondition> MatchmakingCandidateConditions(
      std::string_view appVersion);

  // Only an integer value counts; a string does not.
  static bool TryGetIntProperty(const net::SessionInfo* session, std::string_view key, int& out);
  static int GetIntProperty(const net::SessionInfo* session, std::string_view key, int fallback);
  static bool TryGetStringProperty(const net::SessionInfo* session, std::string_view key,
                                   std::string& out);
};

}  // namespace game

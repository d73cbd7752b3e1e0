/*
 * Decides what a room advertises and which rooms a client may join. CreateProperties writes the
 * session properties on the host's side, and the other methods read them back through the typed
 * getters, which report a missing key or wrong type instead of guessing. Version checks compare
 * major and minor numbers and fall back to text for versions that do not parse.
 * IsMatchmakingCandidate and MatchmakingCandidateConditions express closely related rules and have
 * to be changed together.
 */
#include "core/session/matchmaking_session_policy.h"

#include <algorithm>
#include <charconv>

namespace game {

namespace {

// Accepts digits alone. The loop is needed because from_chars would take a minus sign; a value
// above 2147483647 fails in from_chars itself.
bool ParsePart(std::string_view text, int32_t& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// Treats a null session like a missing key. The pointer refers into the session's own map, so it
// must not be kept beyond the session.
const net::SessionProperty* FindProperty(const net::SessionInfo* session, std::string_view key) {
  if (!session) return nullptr;
  auto it = session->Properties.find(std::string(key));
  return it == session->Properties.end() ? nullptr : &it->second;
}

}  // namespace

// Slot counts are clamped from 0 to one below the respective player limit, so a negative or
// oversized count is never advertised. The numbers are stored as int32 because TryGetIntProperty
// accepts nothing but an integer property.
net::SessionPropertyMap MatchmakingSessionPolicy::CreateProperties(std::string_view appVersion,
                                                                   RoomLobbyType lobbyType,
                                                                   int matchmakingSlots,
                                                                   int inviteSlots,
                                                                   bool gameStarted) {
  net::SessionPropertyMap p;
  p[AppVersionPropertyKey] = net::SessionProperty(std::string(appVersion));
  p[CompatibilityVersionPropertyKey] = net::SessionProperty(GetCompatibilityVersion(appVersion));
  p[MatchmakingSlotsPropertyKey] =
      net::SessionProperty(int32_t{std::clamp(matchmakingSlots, 0, MaxMatchmakingPlayers - 1)});
  p[InviteSlotsPropertyKey] =
      net::SessionProperty(int32_t{std::clamp(inviteSlots, 0, MaxRoomPlayers - 1)});
  p[LobbyTypePropertyKey] = net::SessionProperty(static_cast<int32_t>(lobbyType));
  p[GameStartedPropertyKey] = net::SessionProperty(int32_t{gameStarted ? 1 : 0});
  p[ConnectionProtocolPropertyKey] = net::SessionProperty(int32_t{ConnectionProtocolVersion});
  return p;
}

std::optional<ParsedVersion> MatchmakingSessionPolicy::TryParseVersion(std::string_view version) {
  ParsedVersion v;
  size_t start = 0;
  while (true) {
    size_t dot = version.find('.', start);
    std::string_view part =
        version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The count is tested first, so a fifth part is refused before it could be written past the
    // end of parts.
    if (v.count == 4 || !ParsePart(part, v.parts[v.count])) return std::nullopt;
    ++v.count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (v.count < 2) return std::nullopt;
  return v;
}

// Gives the text that rooms are matched by. "1.4.2" and "01.4" both become "1.4". A version that
// does not parse is cut at its second dot, so "1.4b.2" becomes "1.4b", and one with fewer dots
// stays whole.
std::string MatchmakingSessionPolicy::GetCompatibilityVersion(std::string_view appVersion) {
  if (auto v = TryParseVersion(appVersion))
    return std::to_string(v->Major()) + "." + std::to_string(v->Minor());
  size_t dot = appVersion.find('.');
  if (dot == std::string_view::npos) return std::string(appVersion);
  size_t next = appVersion.find('.', dot + 1);
  return std::string(appVersion.substr(0, next));
}

// If either side does not parse, the two texts must be identical. Otherwise later parts are
// ignored: "1.4.2" matches "1.4.9" but not "1.5.0".
bool MatchmakingSessionPolicy::IsSameMinorVersion(std::string_view first, std::string_view second) {
  auto a = TryParseVersion(first);
  auto b = TryParseVersion(second);
  if (!a || !b) return first == second;
  return a->Major() == b->Major() && a->Minor() == b->Minor();
}

// Tells which side is behind and is meant for versions already found to differ, as equal ones also
// give HostOutdated. When either does not parse, the order is that of the characters, in which
// "1.10b" comes before "1.9b".
VersionMismatchType MatchmakingSessionPolicy::CompareVersions(std::string_view clientVersion,
                                                              std::string_view hostVersion) {
  auto client = TryParseVersion(clientVersion);
  auto host = TryParseVersion(hostVersion);
  if (client && host)
    return *client < *host ? VersionMismatchType::ClientOutdated
                           : VersionMismatchType::HostOutdated;
  return clientVersion.compare(hostVersion) >= 0 ? VersionMismatchType::HostOutdated
                                                 : VersionMismatchType::ClientOutdated;
}

// The compatibility property decides whenever it is present, even when it does not match. The full
// app version is consulted just for rooms without it, and a room with neither is incompatible.
bool MatchmakingSessionPolicy::IsCompatibleVersion(const net::SessionInfo* session,
                                                   std::string_view appVersion) {
  if (!session) return false;
  std::string value;
  if (TryGetStringProperty(session, CompatibilityVersionPropertyKey, value))
    return value == GetCompatibilityVersion(appVersion);
  if (TryGetStringProperty(session, AppVersionPropertyKey, value))
    return IsSameMinorVersion(appVersion, value);
  return false;
}

// A room without an app version leaves hostVersion empty, and CompareVersions then reports
// HostOutdated for any client version.
VersionMismatchType MatchmakingSessionPolicy::GetVersionMismatch(const net::SessionInfo* session,
                                                                 std::string_view appVersion) {
  std::string hostVersion;
  TryGetStringProperty(session, AppVersionPropertyKey, hostVersion);
  return CompareVersions(appVersion, hostVersion);
}

// Sets out to Private before anything can fail, so a caller that ignores the result still has a
// defined value. Numbers that match neither lobby type are refused before the cast.
bool MatchmakingSessionPolicy::TryGetLobbyType(const net::SessionInfo* session,
                                               RoomLobbyType& out) {
  out = RoomLobbyType::Private;
  int value = 0;
  if (!TryGetIntProperty(session, LobbyTypePropertyKey, value)) return false;
  if (value != static_cast<int>(RoomLobbyType::Private) &&
      value != static_cast<int>(RoomLobbyType::Matchmaking))
    return false;
  out = static_cast<RoomLobbyType>(value);
  return true;
}

// Checks whether someone with a room code can still enter. Private rooms depend on the player
// count alone; other rooms also need an invite slot left, unless they do not advertise that
// number.
bool MatchmakingSessionPolicy::HasRoomCodeSlot(const net::SessionInfo* session,
                                               RoomLobbyType lobbyType) {
  if (!session || !session->IsOpen || session->PlayerCount > MaxRoomPlayers - 1) return false;
  int inviteSlots = 0;
  if (lobbyType != RoomLobbyType::Private &&
      TryGetIntProperty(session, InviteSlotsPropertyKey, inviteSlots))
    return inviteSlots > 0;
  return true;
}

// A missing property counts as a different protocol.
bool MatchmakingSessionPolicy::UsesCurrentConnectionProtocol(const net::SessionInfo* session) {
  int value = 0;
  return TryGetIntProperty(session, ConnectionProtocolPropertyKey, value) &&
         value == ConnectionProtocolVersion;
}

// Every condition must hold, and a missing property excludes the room instead of being given a
// default. A room that does not say whether its game has started is therefore no candidate.
bool MatchmakingSessionPolicy::IsMatchmakingCandidate(const net::SessionInfo* session,
                                                      std::string_view appVersion) {
  if (!session || !session->IsValid || !session->IsOpen) return false;
  if (session->PlayerCount > MaxRoomPlayers - 1) return false;
  if (!IsCompatibleVersion(session, appVersion)) return false;
  RoomLobbyType type;
  if (!TryGetLobbyType(session, type) || type != RoomLobbyType::Matchmaking) return false;
  if (!UsesCurrentConnectionProtocol(session)) return false;
  int started = 0, slots = 0;
  if (!TryGetIntProperty(session, GameStartedPropertyKey, started) || started != 0) return false;
  return TryGetIntProperty(session, MatchmakingSlotsPropertyKey, slots) && slots > 0;
}

// The property part of IsMatchmakingCandidate in a form for a session query. It is stricter on
// versions, requiring the compatibility property, and it does not cover the open, valid and player
// count tests.
std::vector<net::PropertyCondition> MatchmakingSessionPolicy::MatchmakingCandidateConditions(
    std::string_view appVersion) {
  using C = net::PropertyCondition;
  return {
      C{CompatibilityVersionPropertyKey, C::Op::Equals, GetCompatibilityVersion(appVersion)},
      C{LobbyTypePropertyKey, C::Op::Equals, static_cast<int32_t>(RoomLobbyType::Matchmaking)},
      C{ConnectionProtocolPropertyKey, C::Op::Equals, int32_t{ConnectionProtocolVersion}},
      C{GameStartedPropertyKey, C::Op::Equals, int32_t{0}},
      C{MatchmakingSlotsPropertyKey, C::Op::AtLeast, int32_t{1}},
  };
}

// Leaves out untouched on failure, so callers set their default beforehand.
bool MatchmakingSessionPolicy::TryGetIntProperty(const net::SessionInfo* session,
                                                 std::string_view key, int& out) {
  const net::SessionProperty* p = FindProperty(session, key);
  if (!p || !p->IsInt()) return false;
  out = p->Int();
  return true;
}

// The fallback also applies when the property exists but is not an integer.
int MatchmakingSessionPolicy::GetIntProperty(const net::SessionInfo* session, std::string_view key,
                                             int fallback) {
  int value = 0;
  return TryGetIntProperty(session, key, value) ? value : fallback;
}

// Copies the text, so the result does not depend on the session afterwards; on failure out keeps
// its former value.
bool MatchmakingSessionPolicy::TryGetStringProperty(const net::SessionInfo* session,
                                                    std::string_view key, std::string& out) {
  const net::SessionProperty* p = FindProperty(session, key);
  if (!p || !p->IsString()) return false;
  out = p->String();
  return true;
}

}  // namespace game

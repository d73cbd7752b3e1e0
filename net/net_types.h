#pragma once

// Value types of the runner's public API: reasons, start arguments and results, sessions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/player_ref.h"
#include "net/protocol.h"
#include "net/transport.h"

namespace engine {
class Component;
}

namespace net {

// Why a runner stopped or a start failed. The numbers are fixed: the session layer maps them.
enum class ShutdownReason : int32_t {
  Ok = 0,
  Error = 1,
  DisconnectedByRoomLogic = 4,  // the cloud's room logic disconnected this peer
  RoomClosed = 5,               // the room exists but takes no joins
  RoomNotFound = 6,
  InvalidRegion = 8,
  RoomNameAlreadyExists = 9,
  RoomIsFull = 10,
  CustomAuthenticationFailed = 12,
  CloudConnectionLost = 14,
  AlreadyRunning = 15,
  InvalidArguments = 16,
  ConnectionTimeout = 18,
  ConnectionRefused = 19,
  OperationTimeout = 20,
  OperationCancelled = 21,
  // The cloud refused: too many room names tried, or rooms hosted, from this address.
  RateLimited = 22,
};
const char* ToString(ShutdownReason reason);

// The default mapping of a transport reason to a shutdown reason.
ShutdownReason ShutdownReasonFor(NetDisconnectReason reason);

// Why a client's connect attempt failed (connect-failed callback).
enum class NetConnectFailedReason : uint8_t { Timeout, ServerFull, ServerRefused };
const char* ToString(NetConnectFailedReason reason);

enum class GameMode : uint8_t { Host, Client };

// Custom authentication values sent to the cloud with every start and lobby join. The value of
// "authToken" is what the relay checks.
struct AuthenticationValues {
  enum class Type : uint8_t { None, Custom };
  Type authType = Type::Custom;
  std::map<std::string, std::string> parameters;

  void AddAuthParameter(const std::string& key, const std::string& value) {
    parameters[key] = value;
  }
  std::string AuthToken() const {
    auto it = parameters.find("authToken");
    return it == parameters.end() ? std::string() : it->second;
  }
};

// A session property value: a 32-bit integer or a string.
struct SessionProperty {
  SessionPropertyValue value;

  SessionProperty() : value(int32_t{0}) {}
  SessionProperty(int32_t v) : value(v) {}  // NOLINT: implicit like the values it holds
  SessionProperty(const std::string& v) : value(v) {}
  SessionProperty(const char* v) : value(std::string(v)) {}

  bool IsInt() const { return std::holds_alternative<int32_t>(value); }
  bool IsString() const { return std::holds_alternative<std::string>(value); }
  int32_t Int() const { return IsInt() ? std::get<int32_t>(value) : 0; }
  const std::string& String() const {
    static const std::string kEmpty;
    return IsString() ? std::get<std::string>(value) : kEmpty;
  }
  bool operator==(const SessionProperty&) const = default;
};
using SessionPropertyMap = std::map<std::string, SessionProperty>;

SessionProperties ToWire(const SessionPropertyMap& props);
SessionPropertyMap FromWire(const SessionProperties& props);

// One session as a lobby lists it, or the running session of a runner.
struct SessionInfo {
  bool IsValid = false;
  std::string Name;
  std::string Region;
  bool IsOpen = false;
  bool IsVisible = false;
  int PlayerCount = 0;
  int MaxPlayers = 0;
  SessionPropertyMap Properties;
};

struct StartGameArgs {
  net::GameMode Mode = net::GameMode::Host;
  std::string SessionName;
  // Host only.
  int PlayerCount = 8;
  SessionPropertyMap SessionProperties;
  bool IsOpen = true;
  bool IsVisible = true;
  // Client only: bytes the host reads in its connection-request callback and keeps.
  std::vector<uint8_t> ConnectionToken;
  // Clients never create a room; kept for callers that state it.
  bool EnableClientSessionCreation = false;
  std::optional<AuthenticationValues> AuthValues;
  // Carried only; the runner does not use it.
  engine::Component* SceneManager = nullptr;
  // The whole start gives up after this long (real time).
  double TimeoutSeconds = 10.0;
};

struct StartGameResult {
  bool Ok = false;
  net::ShutdownReason ShutdownReason = net::ShutdownReason::Error;
  std::string ErrorMessage;
};

enum class SessionLobby : uint8_t { ClientServer };

struct JoinLobbyArgs {
  std::optional<AuthenticationValues> AuthValues;
  // A browse may name one session; it is listed even when it is private.
  std::string IncludeSession;
  // A browse that looks for a room to join names what it can join (matchmaking): the cloud
  // lists those first, the longest-waiting first, so a flood of newer rooms cannot hide them.
  std::vector<PropertyCondition> PreferSessions;
  double TimeoutSeconds = 10.0;
};

struct RegionInfo {
  std::string RegionCode;
  int RegionPing = 0;  // milliseconds
};

// How clients step physics; stored for the games, which set it.
enum class ClientPhysicsSimulation : uint8_t {
  Disabled = 0,
  SyncTransforms = 1,
  SimulateForward = 2,
  SimulateAlways = 3,
};

}  // namespace net

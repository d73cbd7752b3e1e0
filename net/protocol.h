#pragma once

// Relay protocol (stable; later changes are additive: new message types and new fields at the
// end of a message, which older decoders ignore only where noted).
//
// Every packet is [kWireVersion u8][MsgType u8][body]. A peer link first sends Hello; the relay
// answers HelloResult. Then a peer is a host (CreateSession), a client (JoinSession) or a lobby
// browser (JoinLobby). Room traffic:
//   host -> relay  ToAll{payload}         relay -> every client  FromHost{payload}  (one stream)
//   host -> relay  ToPlayer{id, payload}  relay -> that client   FromHost{payload}
//   client -> relay ToHost{payload}       relay -> host          FromClient{id, payload}
//   any member -> relay Voice{payload}    relay -> other members VoiceFrom{id, payload}
//   (unreliable)
// A FromHost packet is the same bytes for every client, so the relay builds it once.
//
// Decode functions return false on malformed input (wrong version, wrong type, short or
// trailing bytes, out-of-range values, invalid UTF-8) and leave the output unspecified.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/wire.h"

namespace net {

inline constexpr uint32_t kProtocolVersion = 1;

// Limits checked by the decoders.
inline constexpr size_t kMaxRegionLength = 16;
inline constexpr size_t kMaxSessionNameLength = 64;
inline constexpr size_t kMaxAuthTokenLength = 4096;
inline constexpr size_t kMaxConnectionTokenLength = 1024;
inline constexpr size_t kMaxPropertyKeyLength = 64;
inline constexpr size_t kMaxPropertyStringLength = 256;
inline constexpr size_t kMaxProperties = 32;
inline constexpr size_t kMaxSessionsPerList = 512;
inline constexpr size_t kMaxPingPadding = 1024;
inline constexpr uint32_t kMaxPlayersPerSession = 64;
inline constexpr size_t kMaxListConditions = 8;
// A session's custom properties, as encoded, take at most this many bytes.
inline constexpr size_t kMaxSessionPropertiesBytes = 1024;

// Largest payloads the relay takes, per kind; it refuses bigger ones (MaxPacketBytes).
// ToHost carries one RPC (the 512-byte rule) or one input message, with the framing of both.
inline constexpr size_t kMaxClientPayloadBytes = 512 + 16;
// Voice carries one encoded frame with its sender's sequence.
inline constexpr size_t kMaxVoicePayloadBytes = 1536;
// ToAll and ToPlayer carry one host tick or one joiner's snapshot.
inline constexpr size_t kMaxHostPayloadBytes = 1u << 20;
// The largest packet of any kind the relay takes.
inline constexpr size_t kMaxInboundPacketBytes = kMaxHostPayloadBytes + 16;

enum class MsgType : uint8_t {
  // peer -> relay
  Hello = 1,
  CreateSession = 2,
  JoinSession = 3,
  JoinLobby = 4,
  UpdateSession = 5,
  ConnectAnswer = 6,
  ToAll = 7,
  ToPlayer = 8,
  ToHost = 9,
  Kick = 10,
  Voice = 11,
  Ping = 12,
  // relay -> peer
  HelloResult = 64,
  CreateResult = 65,
  JoinResult = 66,
  SessionList = 67,
  ConnectRequest = 68,
  PlayerJoined = 69,
  PlayerLeft = 70,
  FromHost = 71,
  FromClient = 72,
  VoiceFrom = 73,
  Pong = 74,
};

// A custom session property: a 32-bit integer or a string.
using SessionPropertyValue = std::variant<int32_t, std::string>;
using SessionProperties = std::map<std::string, SessionPropertyValue>;

// One session as a lobby lists it.
struct SessionListing {
  std::string name;
  std::string region;
  bool isOpen = true;
  bool isVisible = true;
  uint32_t playerCount = 0;
  uint32_t maxPlayers = 0;
  SessionProperties properties;
};

struct HelloMsg {
  uint32_t protocolVersion = kProtocolVersion;
  std::string region;
  std::string authToken;  // empty: anonymous
};

enum class HelloStatus : uint8_t {
  Ok = 0,
  AuthFailed = 1,
  UnknownRegion = 2,
  VersionMismatch = 3,
};
struct HelloResultMsg {
  HelloStatus status = HelloStatus::Ok;
};

struct CreateSessionMsg {
  std::string name;
  uint32_t maxPlayers = 8;
  bool isOpen = true;
  bool isVisible = true;
  SessionProperties properties;
};

enum class CreateStatus : uint8_t {
  Ok = 0,
  NameExists = 1,
  Invalid = 2,       // bad name or player count, or the peer is already in a room
  RateLimited = 3,   // too many room names tried from this link or address; try later
  TooManyRooms = 4,  // this address hosts as many rooms as the relay takes from one
};
struct CreateResultMsg {
  CreateStatus status = CreateStatus::Ok;
  uint32_t playerId = 0;  // the host's player id on success
};

struct JoinSessionMsg {
  std::string name;
  std::vector<uint8_t> connectionToken;
};

enum class JoinStatus : uint8_t {
  Ok = 0,
  NotFound = 1,
  Full = 2,
  Closed = 3,
  Refused = 4,  // the host refused the connection request
  Timeout = 5,  // the host did not answer
  Invalid = 6,
  RateLimited = 7,  // too many room names tried from this link or address; try later
};
struct JoinResultMsg {
  JoinStatus status = JoinStatus::Ok;
  uint32_t playerId = 0;
  uint32_t hostPlayerId = 0;
  uint32_t maxPlayers = 0;
  SessionProperties properties;
};

// A wish on a listing's custom property: equal to a value, or an integer at least a value.
struct PropertyCondition {
  enum class Op : uint8_t { Equals = 0, AtLeast = 1 };
  std::string key;
  Op op = Op::Equals;
  SessionPropertyValue value;
  bool operator==(const PropertyCondition&) const = default;
};
// Whether a listing's properties meet every condition.
bool MeetsConditions(const SessionProperties& props, const std::vector<PropertyCondition>& all);

struct JoinLobbyMsg {
  // A browse may name one session; it is listed even when not visible.
  std::string includeSession;
  // A browse that looks for a room to join (matchmaking) names what it can join: the listings
  // that are open, not full and meet every condition come first, the longest-waiting first.
  // Optional on the wire; at most kMaxListConditions.
  std::vector<PropertyCondition> prefer;
};

struct SessionListMsg {
  std::vector<SessionListing> sessions;
  // The region lists more sessions than one answer holds: this is the first part (the named
  // session first, then the ones the browser prefers, then the newest open ones). Optional on
  // the wire.
  bool truncated = false;
  // The named session was not looked up: too many names tried from this link or address.
  bool lookupRefused = false;
};

struct UpdateSessionMsg {
  std::optional<bool> isOpen;
  std::optional<bool> isVisible;
  std::optional<SessionProperties> properties;  // replaces all custom properties
};

struct ConnectRequestMsg {
  uint32_t requestId = 0;
  std::vector<uint8_t> connectionToken;
};

struct ConnectAnswerMsg {
  uint32_t requestId = 0;
  bool accept = false;
  // The player id the host gives the client (0: the relay picks one). A host that picks it
  // can send the client its first state right behind the answer. Optional on the wire.
  uint32_t playerId = 0;
};

struct PlayerJoinedMsg {
  uint32_t requestId = 0;
  uint32_t playerId = 0;
};

struct PlayerLeftMsg {
  uint32_t playerId = 0;
};

struct KickMsg {
  uint32_t playerId = 0;
};

struct PingMsg {
  uint32_t nonce = 0;
  uint32_t padding = 0;  // zero bytes appended, so a pong never outweighs its ping
};
struct PongMsg {
  uint32_t nonce = 0;
};

// Type of a packet, after the version check. False for a packet too short or of another version.
bool PeekType(std::span<const uint8_t> packet, MsgType& type);

// The largest packet of a kind the relay takes from a peer (kMaxInboundPacketBytes for kinds
// whose decoders bound every field).
size_t MaxPacketBytes(MsgType type);

// A Hello that is well formed up to an authentication token longer than kMaxAuthTokenLength
// (the relay refuses it with an answer rather than dropping it).
bool IsHelloWithOversizedToken(std::span<const uint8_t> packet);

std::vector<uint8_t> Encode(const HelloMsg& m);
std::vector<uint8_t> Encode(const HelloResultMsg& m);
std::vector<uint8_t> Encode(const CreateSessionMsg& m);
std::vector<uint8_t> Encode(const CreateResultMsg& m);
std::vector<uint8_t> Encode(const JoinSessionMsg& m);
std::vector<uint8_t> Encode(const JoinResultMsg& m);
std::vector<uint8_t> Encode(const JoinLobbyMsg& m);
std::vector<uint8_t> Encode(const SessionListMsg& m);
std::vector<uint8_t> Encode(const UpdateSessionMsg& m);
std::vector<uint8_t> Encode(const ConnectRequestMsg& m);
std::vector<uint8_t> Encode(const ConnectAnswerMsg& m);
std::vector<uint8_t> Encode(const PlayerJoinedMsg& m);
std::vector<uint8_t> Encode(const PlayerLeftMsg& m);
std::vector<uint8_t> Encode(const KickMsg& m);
std::vector<uint8_t> Encode(const PingMsg& m);
std::vector<uint8_t> Encode(const PongMsg& m);

bool Decode(std::span<const uint8_t> packet, HelloMsg& m);
bool Decode(std::span<const uint8_t> packet, HelloResultMsg& m);
bool Decode(std::span<const uint8_t> packet, CreateSessionMsg& m);
bool Decode(std::span<const uint8_t> packet, CreateResultMsg& m);
bool Decode(std::span<const uint8_t> packet, JoinSessionMsg& m);
bool Decode(std::span<const uint8_t> packet, JoinResultMsg& m);
bool Decode(std::span<const uint8_t> packet, JoinLobbyMsg& m);
bool Decode(std::span<const uint8_t> packet, SessionListMsg& m);
bool Decode(std::span<const uint8_t> packet, UpdateSessionMsg& m);
bool Decode(std::span<const uint8_t> packet, ConnectRequestMsg& m);
bool Decode(std::span<const uint8_t> packet, ConnectAnswerMsg& m);
bool Decode(std::span<const uint8_t> packet, PlayerJoinedMsg& m);
bool Decode(std::span<const uint8_t> packet, PlayerLeftMsg& m);
bool Decode(std::span<const uint8_t> packet, KickMsg& m);
bool Decode(std::span<const uint8_t> packet, PingMsg& m);
bool Decode(std::span<const uint8_t> packet, PongMsg& m);

// Room traffic with an opaque payload (the framework's session stream).
// ToAll, ToHost, Voice: [hdr][payload...]. ToPlayer, FromClient, VoiceFrom:
// [hdr][u32 playerId][payload...]. FromHost: [hdr][payload...].
std::vector<uint8_t> EncodePayload(MsgType type, std::span<const uint8_t> payload);
std::vector<uint8_t> EncodePayloadFor(MsgType type, uint32_t playerId,
                                      std::span<const uint8_t> payload);
// `payload` views into `packet`.
bool DecodePayload(std::span<const uint8_t> packet, MsgType type,
                   std::span<const uint8_t>& payload);
bool DecodePayloadFor(std::span<const uint8_t> packet, MsgType type, uint32_t& playerId,
                      std::span<const uint8_t>& payload);

// Shared pieces, also used by the framework's own encoders.
void WriteProperties(WireWriter& w, const SessionProperties& props);
// Bytes WriteProperties takes for `props`.
size_t EncodedPropertiesSize(const SessionProperties& props);
// Bytes WriteListing takes for `s`.
size_t EncodedListingSize(const SessionListing& s);
bool ReadProperties(WireReader& r, SessionProperties& props);
void WriteListing(WireWriter& w, const SessionListing& s);
bool ReadListing(WireReader& r, SessionListing& s);
// Valid session name or region code: printable ASCII without spaces is not required, but the
// text must be valid UTF-8, not empty and within its limit.
bool IsValidName(std::string_view name, size_t maxLen);

}  // namespace net

/*
 * Turns relay messages into packets and back. An Encode overload starts with Begin and writes its
 * fields in a fixed order; the matching Decode checks the header with Open, reads the same fields
 * in the same order under their limits, and ends with Done. Fields carry no tags, so both sides of
 * a message must change together. The payload functions at the end handle only the header and an
 * optional player id, and pass the remaining bytes through uninterpreted.
 */
#include "net/protocol.h"

#include <algorithm>

namespace net {

namespace {

// The header order, version and then type, is what PeekType and Open rely on.
WireWriter Begin(MsgType type) {
  WireWriter w;
  w.U8(kWireVersion);
  w.U8(static_cast<uint8_t>(type));
  return w;
}

// Opens a reader positioned after the header of a packet of `type`.
bool Open(std::span<const uint8_t> packet, MsgType type, WireReader& r) {
  r = WireReader(packet);
  uint8_t version, t;
  if (!r.U8(version) || !r.U8(t)) return false;
  // The type must match exactly, so a packet of one kind never decodes as another even when their
  // bodies look alike.
  return version == kWireVersion && t == static_cast<uint8_t>(type);
}

// Leftover bytes make a message malformed. A field added to the end of a message therefore has to
// be read before this call, and tested with Remaining() if older senders may omit it.
bool Done(WireReader& r) {
  return r.AtEnd();
}

// Accepts 0 to maxValue, so the enum must be contiguous from 0 and a new last enumerator needs a
// higher limit at the call. With maxValue 3, a byte of 3 passes and 4 fails the reader.
template <class E>
bool ReadEnum(WireReader& r, E& out, uint8_t maxValue) {
  uint8_t v;
  if (!r.U8(v)) return false;
  if (v > maxValue) return r.Fail();
  out = static_cast<E>(v);
  return true;
}

// One byte holds three states: 0 for unset, 1 for false, 2 for true.
void WriteOptBool(WireWriter& w, const std::optional<bool>& v) {
  w.U8(v ? (*v ? 2 : 1) : 0);
}

bool ReadOptBool(WireReader& r, std::optional<bool>& v) {
  uint8_t b;
  v.reset();
  if (!r.U8(b)) return false;
  if (b > 2) return r.Fail();
  // A byte of 0 leaves v unset, which differs from 1, an explicit false.
  if (b) v = b == 2;
  return true;
}

}  // namespace

// maxLen counts bytes, not characters, so a name in a multi-byte script reaches the limit with
// fewer letters. Control characters below 0x20 are refused, while a space passes.
bool IsValidName(std::string_view name, size_t maxLen) {
  if (name.empty() || name.size() > maxLen) return false;
  // The unsigned cast matters where char is signed: bytes of 0x80 and above in UTF-8 text would be
  // negative and be mistaken for control characters.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return IsValidUtf8(name);
}

// The map iterates in key order, so equal properties give identical bytes. No limit is enforced
// here; a set that is too large is encoded and then refused by ReadProperties.
void WriteProperties(WireWriter& w, const SessionProperties& props) {
  w.VarU(props.size());
  for (auto& [key, value] : props) {
    w.String(key);
    if (auto* i = std::get_if<int32_t>(&value)) {
      // The kind byte tells the reader which type follows: 0 for an integer, 1 for a string.
      w.U8(0);
      w.VarI(*i);
    } else {
      w.U8(1);
      w.String(std::get<std::string>(value));
    }
  }
}

// Encodes into a scratch writer and measures it, so the result follows any change of format but
// costs a full encode. The entry count is included, just as in the total that ReadProperties
// checks.
size_t EncodedPropertiesSize(const SessionProperties& props) {
  WireWriter w;
  WriteProperties(w, props);
  return w.Size();
}

size_t EncodedListingSize(const SessionListing& s) {
  WireWriter w;
  WriteListing(w, s);
  return w.Size();
}

bool ReadProperties(WireReader& r, SessionProperties& props) {
  props.clear();
  // The reader may already be deep inside a larger message, so the size is measured from here, not
  // from the start of the packet.
  size_t start = r.Position();
  uint32_t count;
  if (!r.VarU32(count, kMaxProperties)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string key;
    uint8_t kind;
    if (!r.String(key, kMaxPropertyKeyLength) || !r.U8(kind)) return false;
    // A repeated key is refused because emplace would silently keep the first value and drop the
    // second.
    if (key.empty() || props.count(key)) return r.Fail();
    if (kind == 0) {
      int32_t v;
      if (!r.VarI32(v)) return false;
      props.emplace(std::move(key), v);
    } else if (kind == 1) {
      std::string v;
      if (!r.String(v, kMaxPropertyStringLength)) return false;
      props.emplace(std::move(key), std::move(v));
    } else {
      return r.Fail();
    }
  }
  // The limits on single fields do not bound the sum: 32 entries with 64-byte keys and 256-byte
  // strings would pass them with over 10,000 bytes, far above the 1024 allowed.
  if (r.Position() - start > kMaxSessionPropertiesBytes) return r.Fail();
  return true;
}

void WriteListing(WireWriter& w, const SessionListing& s) {
  w.String(s.name);
  w.String(s.region);
  // Bit 0 is open and bit 1 is visible; CreateSession packs its flags the same way.
  w.U8((s.isOpen ? 1 : 0) | (s.isVisible ? 2 : 0));
  w.VarU(s.playerCount);
  w.VarU(s.maxPlayers);
  WriteProperties(w, s.properties);
}

bool ReadListing(WireReader& r, SessionListing& s) {
  uint8_t flags;
  if (!r.String(s.name, kMaxSessionNameLength) || !r.String(s.region, kMaxRegionLength) ||
      !r.U8(flags))
    return false;
  // Unknown bits are refused rather than ignored, so a new flag needs this limit raised before
  // anyone sends it.
  if (flags > 3) return r.Fail();
  s.isOpen = flags & 1;
  s.isVisible = flags & 2;
  if (!r.VarU32(s.playerCount, kMaxPlayersPerSession) ||
      !r.VarU32(s.maxPlayers, kMaxPlayersPerSession))
    return false;
  return ReadProperties(r, s.properties);
}

bool PeekType(std::span<const uint8_t> packet, MsgType& type) {
  if (packet.size() < 2 || packet[0] != kWireVersion) return false;
  // The type byte is not checked against the known kinds, so callers must expect values that match
  // no enumerator.
  type = static_cast<MsgType>(packet[1]);
  return true;
}

// Adds the framing to each payload limit: two header bytes, plus four for the player id in
// ToPlayer. Kinds without an opaque payload fall to the general limit.
size_t MaxPacketBytes(MsgType type) {
  switch (type) {
    case MsgType::ToAll:
      return 2 + kMaxHostPayloadBytes;
    case MsgType::ToPlayer:
      return 6 + kMaxHostPayloadBytes;
    case MsgType::ToHost:
      return 2 + kMaxClientPayloadBytes;
    case MsgType::Voice:
      return 2 + kMaxVoicePayloadBytes;
    default:
      return kMaxInboundPacketBytes;
  }
}

bool IsHelloWithOversizedToken(std::span<const uint8_t> packet) {
  WireReader r;
  if (!Open(packet, MsgType::Hello, r)) return false;
  uint32_t version;
  std::string region;
  uint64_t tokenLength;
  // Reads only the token's length prefix, so the token bytes need not have arrived. The length is
  // read without a limit because an excessive value is the very case to detect: 4096 gives false,
  // 4097 gives true.
  if (!r.U32(version) || !r.String(region, kMaxRegionLength) || !r.VarU(tokenLength)) return false;
  return tokenLength > kMaxAuthTokenLength;
}

// --- Hello

std::vector<uint8_t> Encode(const HelloMsg& m) {
  auto w = Begin(MsgType::Hello);
  w.U32(m.protocolVersion);
  w.String(m.region);
  w.String(m.authToken);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, HelloMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::Hello, r)) return false;
  // The protocol version is handed on without being compared, which leaves the caller able to
  // answer VersionMismatch instead of treating the packet as malformed.
  if (!r.U32(m.protocolVersion) || !r.String(m.region, kMaxRegionLength) ||
      !r.String(m.authToken, kMaxAuthTokenLength))
    return false;
  return Done(r);
}

std::vector<uint8_t> Encode(const HelloResultMsg& m) {
  auto w = Begin(MsgType::HelloResult);
  w.U8(static_cast<uint8_t>(m.status));
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, HelloResultMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::HelloResult, r)) return false;
  return ReadEnum(r, m.status, 3) && Done(r);
}

// --- CreateSession

std::vector<uint8_t> Encode(const CreateSessionMsg& m) {
  auto w = Begin(MsgType::CreateSession);
  w.String(m.name);
  w.VarU(m.maxPlayers);
  w.U8((m.isOpen ? 1 : 0) | (m.isVisible ? 2 : 0));
  WriteProperties(w, m.properties);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, CreateSessionMsg& m) {
  WireReader r;
  uint8_t flags;
  if (!Open(p, MsgType::CreateSession, r)) return false;
  // Only the length of the name is limited here; an empty name is left for a separate check such
  // as IsValidName.
  if (!r.String(m.name, kMaxSessionNameLength) || !r.VarU32(m.maxPlayers, kMaxPlayersPerSession) ||
      !r.U8(flags))
    return false;
  if (flags > 3) return false;
  m.isOpen = flags & 1;
  m.isVisible = flags & 2;
  return ReadProperties(r, m.properties) && Done(r);
}

std::vector<uint8_t> Encode(const CreateResultMsg& m) {
  auto w = Begin(MsgType::CreateResult);
  w.U8(static_cast<uint8_t>(m.status));
  w.VarU(m.playerId);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, CreateResultMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::CreateResult, r)) return false;
  return ReadEnum(r, m.status, 4) && r.VarU32(m.playerId) && Done(r);
}

// --- JoinSession

std::vector<uint8_t> Encode(const JoinSessionMsg& m) {
  auto w = Begin(MsgType::JoinSession);
  w.String(m.name);
  // Sent as raw bytes rather than a string, so the token need not be valid UTF-8.
  w.Bytes(m.connectionToken);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, JoinSessionMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::JoinSession, r)) return false;
  return r.String(m.name, kMaxSessionNameLength) &&
         r.Bytes(m.connectionToken, kMaxConnectionTokenLength) && Done(r);
}

std::vector<uint8_t> Encode(const JoinResultMsg& m) {
  auto w = Begin(MsgType::JoinResult);
  w.U8(static_cast<uint8_t>(m.status));
  // The remaining fields are written for refusals too, because Decode reads them whatever the
  // status is.
  w.VarU(m.playerId);
  w.VarU(m.hostPlayerId);
  w.VarU(m.maxPlayers);
  WriteProperties(w, m.properties);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, JoinResultMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::JoinResult, r)) return false;
  return ReadEnum(r, m.status, 7) && r.VarU32(m.playerId) && r.VarU32(m.hostPlayerId) &&
         r.VarU32(m.maxPlayers, kMaxPlayersPerSession) && ReadProperties(r, m.properties) &&
         Done(r);
}

// --- Lobby

bool MeetsConditions(const SessionProperties& props, const std::vector<PropertyCondition>& all) {
  // Conditions are joined by "and", so an empty list is met by any listing, and a missing key
  // fails its condition.
  for (const PropertyCondition& c : all) {
    auto it = props.find(c.key);
    if (it == props.end()) return false;
    if (c.op == PropertyCondition::Op::Equals) {
      // Variants of different types compare unequal, so the integer 5 does not match the string
      // "5".
      if (it->second != c.value) return false;
    } else {
      auto* have = std::get_if<int32_t>(&it->second);
      auto* least = std::get_if<int32_t>(&c.value);
      // Both sides must be integers. With a least value of 3, properties of 3 and 4 pass, while 2
      // or the string "4" fails.
      if (!have || !least || *have < *least) return false;
    }
  }
  return true;
}

std::vector<uint8_t> Encode(const JoinLobbyMsg& m) {
  auto w = Begin(MsgType::JoinLobby);
  w.String(m.includeSession);
  // With no conditions the message ends after the session name, without even a zero count; Decode
  // takes the missing tail as an empty list.
  if (!m.prefer.empty()) {
    w.VarU(m.prefer.size());
    for (auto& c : m.prefer) {
      w.String(c.key);
      w.U8(static_cast<uint8_t>(c.op));
      if (auto* i = std::get_if<int32_t>(&c.value)) {
        w.U8(0);
        w.VarI(*i);
      } else {
        w.U8(1);
        w.String(std::get<std::string>(c.value));
      }
    }
  }
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, JoinLobbyMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::JoinLobby, r)) return false;
  m.prefer.clear();
  if (!r.String(m.includeSession, kMaxSessionNameLength)) return false;
  if (r.Remaining()) {
    uint32_t count;
    if (!r.VarU32(count, kMaxListConditions)) return false;
    // The encoder leaves the list out when it is empty, so an explicit zero count is malformed.
    if (count == 0) return r.Fail();
    m.prefer.resize(count);
    for (auto& c : m.prefer) {
      uint8_t op, kind;
      if (!r.String(c.key, kMaxPropertyKeyLength) || !r.U8(op) || !r.U8(kind)) return false;
      // Both bytes are range-checked before op is cast and kind selects the value's type.
      if (c.key.empty() || op > 1 || kind > 1) return r.Fail();
      c.op = static_cast<PropertyCondition::Op>(op);
      if (kind == 0) {
        int32_t v;
        if (!r.VarI32(v)) return false;
        c.value = v;
      } else {
        std::string v;
        if (!r.String(v, kMaxPropertyStringLength)) return false;
        // AtLeast on a string could never be met in MeetsConditions, so it is refused here.
        if (c.op == PropertyCondition::Op::AtLeast) return r.Fail();
        c.value = std::move(v);
      }
    }
  }
  return Done(r);
}

std::vector<uint8_t> Encode(const SessionListMsg& m) {
  auto w = Begin(MsgType::SessionList);
  w.VarU(m.sessions.size());
  for (auto& s : m.sessions) WriteListing(w, s);
  // The flags byte is written only when a flag is set, which keeps an ordinary answer in the
  // shorter form.
  if (m.truncated || m.lookupRefused) w.U8((m.truncated ? 1 : 0) | (m.lookupRefused ? 2 : 0));
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, SessionListMsg& m) {
  WireReader r;
  m.sessions.clear();
  if (!Open(p, MsgType::SessionList, r)) return false;
  uint32_t count;
  // The count is bounded before resize, so a bogus number cannot cause a huge allocation.
  if (!r.VarU32(count, kMaxSessionsPerList)) return false;
  m.sessions.resize(count);
  for (auto& s : m.sessions)
    if (!ReadListing(r, s)) return false;
  // Reset first, since m may be reused and an answer without the flags byte means both are false.
  m.truncated = false;
  m.lookupRefused = false;
  if (r.Remaining()) {
    uint8_t flags;
    // Zero is refused because the encoder omits the byte in that case; 1, 2 and 3 are the valid
    // combinations.
    if (!r.U8(flags) || flags == 0 || flags > 3) return r.Fail();
    m.truncated = flags & 1;
    m.lookupRefused = flags & 2;
  }
  return Done(r);
}

std::vector<uint8_t> Encode(const UpdateSessionMsg& m) {
  auto w = Begin(MsgType::UpdateSession);
  WriteOptBool(w, m.isOpen);
  WriteOptBool(w, m.isVisible);
  // A separate presence flag keeps "no change to properties" apart from an empty set, which
  // replaces the existing properties with none.
  w.Bool(m.properties.has_value());
  if (m.properties) WriteProperties(w, *m.properties);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, UpdateSessionMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::UpdateSession, r)) return false;
  bool hasProps;
  if (!ReadOptBool(r, m.isOpen) || !ReadOptBool(r, m.isVisible) || !r.Bool(hasProps)) return false;
  m.properties.reset();
  if (hasProps) {
    // ReadProperties fills an existing map, so the optional must hold one before it is
    // dereferenced.
    m.properties.emplace();
    if (!ReadProperties(r, *m.properties)) return false;
  }
  return Done(r);
}

// --- Connection requests

std::vector<uint8_t> Encode(const ConnectRequestMsg& m) {
  auto w = Begin(MsgType::ConnectRequest);
  w.VarU(m.requestId);
  w.Bytes(m.connectionToken);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, ConnectRequestMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::ConnectRequest, r)) return false;
  return r.VarU32(m.requestId) && r.Bytes(m.connectionToken, kMaxConnectionTokenLength) && Done(r);
}

std::vector<uint8_t> Encode(const ConnectAnswerMsg& m) {
  auto w = Begin(MsgType::ConnectAnswer);
  // Repeats the id from the ConnectRequest, which ties the answer to its request when several are
  // pending.
  w.VarU(m.requestId);
  w.Bool(m.accept);
  // An id of 0 is left out altogether, and Decode restores it as the default.
  if (m.playerId) w.VarU(m.playerId);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, ConnectAnswerMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::ConnectAnswer, r)) return false;
  m.playerId = 0;
  if (!r.VarU32(m.requestId) || !r.Bool(m.accept)) return false;
  // If present, the id must lie between 1 and INT32_MAX, as PlayerRef stores ids in an int32_t and
  // uses 0 for no player.
  if (r.Remaining() && (!r.VarU32(m.playerId, INT32_MAX) || m.playerId == 0)) return false;
  return Done(r);
}

std::vector<uint8_t> Encode(const PlayerJoinedMsg& m) {
  auto w = Begin(MsgType::PlayerJoined);
  w.VarU(m.requestId);
  w.VarU(m.playerId);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, PlayerJoinedMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::PlayerJoined, r)) return false;
  return r.VarU32(m.requestId) && r.VarU32(m.playerId) && Done(r);
}

std::vector<uint8_t> Encode(const PlayerLeftMsg& m) {
  auto w = Begin(MsgType::PlayerLeft);
  w.VarU(m.playerId);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, PlayerLeftMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::PlayerLeft, r)) return false;
  return r.VarU32(m.playerId) && Done(r);
}

std::vector<uint8_t> Encode(const KickMsg& m) {
  auto w = Begin(MsgType::Kick);
  w.VarU(m.playerId);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, KickMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::Kick, r)) return false;
  return r.VarU32(m.playerId) && Done(r);
}

// --- Ping

std::vector<uint8_t> Encode(const PingMsg& m) {
  auto w = Begin(MsgType::Ping);
  w.U32(m.nonce);
  // Clamped before the length is written, so prefix and bytes agree: a padding of 5000 is sent as
  // 1024 zero bytes, which Decode still accepts.
  uint32_t pad = std::min<uint32_t>(m.padding, kMaxPingPadding);
  w.VarU(pad);
  for (uint32_t i = 0; i < pad; ++i) w.U8(0);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, PingMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::Ping, r)) return false;
  // Skip makes the announced padding count against the real packet, so a ping cannot claim more
  // bytes than it carries.
  if (!r.U32(m.nonce) || !r.VarU32(m.padding, kMaxPingPadding) || !r.Skip(m.padding)) return false;
  return Done(r);
}

std::vector<uint8_t> Encode(const PongMsg& m) {
  auto w = Begin(MsgType::Pong);
  w.U32(m.nonce);
  return w.Take();
}

bool Decode(std::span<const uint8_t> p, PongMsg& m) {
  WireReader r;
  if (!Open(p, MsgType::Pong, r)) return false;
  return r.U32(m.nonce) && Done(r);
}

// --- Payload carriers

std::vector<uint8_t> EncodePayload(MsgType type, std::span<const uint8_t> payload) {
  std::vector<uint8_t> out;
  // Room for the payload and the two header bytes, so the copy needs no second allocation. The
  // header must stay the same as the one Begin writes.
  out.reserve(payload.size() + 2);
  out.push_back(kWireVersion);
  out.push_back(static_cast<uint8_t>(type));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<uint8_t> EncodePayloadFor(MsgType type, uint32_t playerId,
                                      std::span<const uint8_t> payload) {
  auto w = Begin(type);
  // Fixed width, not a VarU, so the framing is six bytes for any id, as MaxPacketBytes assumes for
  // ToPlayer.
  w.U32(playerId);
  w.Raw(payload);
  return w.Take();
}

bool DecodePayload(std::span<const uint8_t> packet, MsgType type,
                   std::span<const uint8_t>& payload) {
  WireReader r;
  if (!Open(packet, type, r)) return false;
  // The payload has no length field: it is whatever follows the header, possibly nothing, so there
  // is no trailing-bytes check.
  payload = r.Rest();
  return true;
}

// Use this only for kinds that carry a player id; on others the first four payload bytes would be
// taken for one. A packet that ends before the id is complete is refused, while an empty payload
// after it is accepted.
bool DecodePayloadFor(std::span<const uint8_t> packet, MsgType type, uint32_t& playerId,
                      std::span<const uint8_t>& payload) {
  WireReader r;
  if (!Open(packet, type, r) || !r.U32(playerId)) return false;
  payload = r.Rest();
  return true;
}

}  // namespace net

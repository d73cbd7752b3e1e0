// The room-traffic decoders (opaque payloads with and without a player id).

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "net/protocol.h"

// Tries the same packet as each message type in turn, first the types without a player id and then
// those with one. A refusal just moves on to the next type; whatever decodes must survive being
// encoded again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> packet(data, size);
  using net::MsgType;
  for (MsgType type : {MsgType::ToAll, MsgType::ToHost, MsgType::Voice, MsgType::FromHost}) {
    std::span<const uint8_t> payload;
    if (!net::DecodePayload(packet, type, payload)) continue;
    // The payload is a view into the packet, so it must lie wholly inside the input.
    FUZZ_CHECK(payload.data() >= data && payload.data() + payload.size() <= data + size);
    FUZZ_CHECK(net::EncodePayload(type, payload) ==
               std::vector<uint8_t>(packet.begin(), packet.end()));
  }
  for (MsgType type : {MsgType::ToPlayer, MsgType::FromClient, MsgType::VoiceFrom}) {
    uint32_t player = 0;
    std::span<const uint8_t> payload;
    if (!net::DecodePayloadFor(packet, type, player, payload)) continue;
    FUZZ_CHECK(payload.data() >= data && payload.data() + payload.size() <= data + size);
    auto again = net::EncodePayloadFor(type, player, payload);
    uint32_t player2 = 0;
    std::span<const uint8_t> payload2;
    FUZZ_CHECK(net::DecodePayloadFor(again, type, player2, payload2));
    // Compares the decoded fields, not the packet bytes as the loop above does.
    FUZZ_CHECK(player2 == player && payload2.size() == payload.size());
  }
  return 0;
}

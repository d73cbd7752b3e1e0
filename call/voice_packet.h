#pragma once

// A voice datagram: one encoded 20 ms frame and its speaker's sequence number. The relay adds
// the sender's player id.
//
//   [version u8 = 1][sequence u16, little-endian][encoded frame, 1 or more bytes]

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace game {

inline constexpr uint8_t kVoicePacketVersion = 1;
inline constexpr size_t kVoicePacketHeaderBytes = 3;
// A receiver drops a larger datagram unread.
inline constexpr size_t kMaxVoiceDatagramBytes = 400;

struct VoicePacket {
  uint16_t sequence = 0;
  std::span<const uint8_t> frame;
};

std::vector<uint8_t> EncodeVoicePacket(uint16_t sequence, std::span<const uint8_t> frame);
// False for a wrong version, an empty frame or more than kMaxVoiceDatagramBytes.
bool DecodeVoicePacket(std::span<const uint8_t> bytes, VoicePacket& out);

}  // namespace game

#pragma once

// A voice datagram: one or two encoded 20 ms frames in a row and the sequence number of the
// first (the next ones follow it). The relay adds the sender's player id.
//
//   [version u8 = 2][sequence u16, little-endian][frame count u8, 1..2]
//   [length u8 of each frame but the last][the frames, 1 or more bytes each]

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace game {

inline constexpr uint8_t kVoicePacketVersion = 2;
// A datagram of one frame: version, sequence and count; each further frame adds a length byte.
inline constexpr size_t kVoicePacketHeaderBytes = 4;
inline constexpr size_t kMaxVoiceFramesPerPacket = 2;
// A receiver drops a larger datagram unread.
inline constexpr size_t kMaxVoiceDatagramBytes = 400;

struct VoicePacket {
  uint16_t sequence = 0;
  size_t count = 0;
  std::array<std::span<const uint8_t>, kMaxVoiceFramesPerPacket> frames;
};

// Empty when a frame is empty, a frame but the last is over 255 bytes, or there are none or
// more than kMaxVoiceFramesPerPacket.
std::vector<uint8_t> EncodeVoicePacket(uint16_t sequence,
                                       std::span<const std::span<const uint8_t>> frames);
std::vector<uint8_t> EncodeVoicePacket(uint16_t sequence, std::span<const uint8_t> frame);
// False for a wrong version or count, an empty frame, lengths that do not add up, or more
// than kMaxVoiceDatagramBytes.
bool DecodeVoicePacket(std::span<const uint8_t> bytes, VoicePacket& out);

}  // namespace game

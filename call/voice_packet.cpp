#include "call/voice_packet.h"

namespace game {

std::vector<uint8_t> EncodeVoicePacket(uint16_t sequence, std::span<const uint8_t> frame) {
  std::vector<uint8_t> out;
  out.reserve(kVoicePacketHeaderBytes + frame.size());
  out.push_back(kVoicePacketVersion);
  out.push_back(static_cast<uint8_t>(sequence));
  out.push_back(static_cast<uint8_t>(sequence >> 8));
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

bool DecodeVoicePacket(std::span<const uint8_t> bytes, VoicePacket& out) {
  if (bytes.size() <= kVoicePacketHeaderBytes || bytes.size() > kMaxVoiceDatagramBytes)
    return false;
  if (bytes[0] != kVoicePacketVersion) return false;
  out.sequence = static_cast<uint16_t>(bytes[1] | bytes[2] << 8);
  out.frame = bytes.subspan(kVoicePacketHeaderBytes);
  return true;
}

}  // namespace game

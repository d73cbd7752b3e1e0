/*
 * Packs encoded voice frames into one datagram and takes them apart again. A length byte stands
 * before every frame but the last, whose length is whatever remains, so the reader needs the count
 * first and the lengths next. Bad input gives an empty vector when encoding and false when
 * decoding.
 */
#include "call/voice_packet.h"

namespace game {

std::vector<uint8_t> EncodeVoicePacket(uint16_t sequence,
                                       std::span<const std::span<const uint8_t>> frames) {
  if (frames.empty() || frames.size() > kMaxVoiceFramesPerPacket) return {};
  // Frames of 40 and 50 bytes make 4 + 1 + 90 = 95 bytes.
  size_t size = kVoicePacketHeaderBytes + frames.size() - 1;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].empty() || (i + 1 < frames.size() && frames[i].size() > 255)) return {};
    size += frames[i].size();
  }
  std::vector<uint8_t> out;
  out.reserve(size);
  out.push_back(kVoicePacketVersion);
  out.push_back(static_cast<uint8_t>(sequence));
  out.push_back(static_cast<uint8_t>(sequence >> 8));
  out.push_back(static_cast<uint8_t>(frames.size()));
  for (size_t i = 0; i + 1 < frames.size(); ++i)
    out.push_back(static_cast<uint8_t>(frames[i].size()));
  for (std::span<const uint8_t> f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

std::vector<uint8_t> EncodeVoicePacket(uint16_t sequence, std::span<const uint8_t> frame) {
  const std::span<const uint8_t> one[] = {frame};
  return EncodeVoicePacket(sequence, one);
}

bool DecodeVoicePacket(std::span<const uint8_t> bytes, VoicePacket& out) {
  if (bytes.size() <= kVoicePacketHeaderBytes || bytes.size() > kMaxVoiceDatagramBytes)
    return false;
  if (bytes[0] != kVoicePacketVersion) return false;
  const size_t count = bytes[3];
  if (count < 1 || count > kMaxVoiceFramesPerPacket) return false;
  size_t at = kVoicePacketHeaderBytes + count - 1;
  if (at >= bytes.size()) return false;
  for (size_t i = 0; i + 1 < count; ++i) {
    const size_t n = bytes[kVoicePacketHeaderBytes + i];
    // Every frame, the last one too, has a byte at least.
    if (n == 0 || at + n >= bytes.size()) return false;
    // The spans point into `bytes` and nothing is copied, so the packet can be read only while the
    // datagram's buffer lives.
    out.frames[i] = bytes.subspan(at, n);
    at += n;
  }
  out.frames[count - 1] = bytes.subspan(at);
  out.count = count;
  // The low byte comes first: 0x34 then 0x12 gives 0x1234.
  out.sequence = static_cast<uint16_t>(bytes[1] | bytes[2] << 8);
  return true;
}

}  // namespace game

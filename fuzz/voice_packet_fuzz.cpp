// Voice datagrams as a receiver takes them: the packet decoder, then the jitter buffer that
// orders what passed, with a playout pull after every datagram.

#include <cstddef>
#include <cstdint>
#include <span>

#include "call/voice_jitter_buffer.h"
#include "call/voice_packet.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  game::VoiceJitterBuffer buffer;
  std::span<const uint8_t> rest(data, size);
  double now = 0;
  // Datagrams of a length byte and that many bytes, one per 20 ms.
  while (!rest.empty()) {
    const size_t n = std::min<size_t>(rest[0], rest.size() - 1);
    std::span<const uint8_t> datagram = rest.subspan(1, n);
    rest = rest.subspan(1 + n);
    game::VoicePacket packet;
    if (game::DecodeVoicePacket(datagram, packet)) {
      FUZZ_CHECK(packet.count >= 1 && packet.count <= game::kMaxVoiceFramesPerPacket &&
                 datagram.size() <= game::kMaxVoiceDatagramBytes);
      for (size_t i = 0; i < packet.count; ++i) {
        FUZZ_CHECK(!packet.frames[i].empty());
        buffer.Insert(static_cast<uint16_t>(packet.sequence + i), packet.frames[i], now,
                      i + 1 == packet.count);
      }
    }
    buffer.Next();
    FUZZ_CHECK(buffer.BufferedFrames() <= buffer.GetSettings().capacityFrames);
    now += 0.02;
  }
  return 0;
}

// One relay-protocol decoder, chosen at build time with -DFUZZ_MESSAGE=<message struct>.
// Whatever decodes must encode again to bytes that decode to the same encoding.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> packet(data, size);
  net::FUZZ_MESSAGE m;
  if (!net::Decode(packet, m)) return 0;
  net::MsgType type;
  FUZZ_CHECK(net::PeekType(packet, type));
  std::vector<uint8_t> once = net::Encode(m);
  net::FUZZ_MESSAGE again;
  FUZZ_CHECK(net::Decode(once, again));
  FUZZ_CHECK(net::Encode(again) == once);
  return 0;
}

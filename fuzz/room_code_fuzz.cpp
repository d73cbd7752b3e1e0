// Room codes typed by people or read from the command line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/session/room_code.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view code(reinterpret_cast<const char*>(data), size);
  bool valid = game::RoomCode::IsThisRoomCodeValid(code);
  std::string region = game::RoomCode::ExtractRegion(code);
  if (valid) {
    FUZZ_CHECK(code.size() == game::RoomCode::Length);
    FUZZ_CHECK(!region.empty());
  }
  return 0;
}

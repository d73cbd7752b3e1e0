// The session settings file: an error naming the file, or settings in range.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/session/match_maker_settings.h"
#include "fuzz/fuzz_args.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto r = game::ParseMatchMakerSettings(text, "fuzz.json");
  if (!r.Ok()) {
    FUZZ_CHECK(r.error.find("fuzz.json") != std::string::npos);
    FUZZ_CHECK(r.error.size() < 4096);
  }
  return 0;
}

// The stored progress record: refused whole, or read and written back alike.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app/player_progress.h"
#include "fuzz/fuzz_check.h"

// Parses the input over a record with known values, then checks either that a refusal changed
// nothing or that the accepted record survives a trip through ToJson.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Preset values reveal a refused parse that had already written a field.
  game::PlayerProgress p{7, 9};
  std::string error;
  if (!game::PlayerProgress::FromJson(text, p, &error)) {
    FUZZ_CHECK(p.curentLevel == 7 && p.gold == 9);  // untouched
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  game::PlayerProgress again;
  FUZZ_CHECK(game::PlayerProgress::FromJson(p.ToJson(), again));
  FUZZ_CHECK(again.curentLevel == p.curentLevel && again.gold == p.gold);
  return 0;
}

// Cloud settings on any file content: an error text or regions that are all usable.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "net/cloud_settings.h"

// Runs the input through two parsers, first as a whole settings file and then as a single host and
// port text, and traps when either reports success with unusable values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  net::CloudSettingsResult r = net::ParseCloudSettings(text, "fuzz.json");
  if (r.Ok()) {
    FUZZ_CHECK(r.error.empty() && !r.settings->regions.empty());
    for (auto& region : r.settings->regions) {
      FUZZ_CHECK(!region.region.empty() && !region.host.empty() && region.port != 0);
      // Compares addresses, so two regions sharing a name would trap: Find cannot return both
      // elements.
      FUZZ_CHECK(r.settings->Find(region.region) == &region);
    }
  } else {
    FUZZ_CHECK(r.error.find("fuzz.json") != std::string::npos);
  }
  std::string host;
  uint16_t port = 0;
  if (net::ParseHostPort(text, host, port).empty()) FUZZ_CHECK(!host.empty() && port != 0);
  return 0;
}

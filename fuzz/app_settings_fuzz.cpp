// The app services' settings files on any content: the advert stand-in's settings and the
// remote configuration give an error text or values within their limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform_advert_overlay.h"
#include "engine/platform_analytics.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::AdvertSimulationSettingsResult ads =
      engine::ParseAdvertSimulationSettings(text, "fuzz.json");
  if (ads.Ok()) {
    FUZZ_CHECK(ads.error.empty());
    FUZZ_CHECK(ads.settings->loadSeconds >= 0 && ads.settings->loadSeconds <= 600);
    FUZZ_CHECK(ads.settings->countdownSeconds >= 0 && ads.settings->countdownSeconds <= 600);
    FUZZ_CHECK(ads.settings->loadFailures.size() <= 64 && ads.settings->showFailures.size() <= 64);
  } else {
    FUZZ_CHECK(ads.error.rfind("fuzz.json: ", 0) == 0);
  }
  std::string error;
  auto remote = engine::Analytics::ParseRemoteConfig(text, error);
  FUZZ_CHECK(remote.has_value() == error.empty());
  return 0;
}

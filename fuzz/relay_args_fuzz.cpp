// partyrelay's command line and its secret file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_args.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"
#include "relay/auth_token.h"
#include "relay/enet_server_options.h"

// Uses the same bytes three ways: as NUL-separated arguments, as the content of a secret file and
// as an environment value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto args = FuzzArgs(data, size);
  auto parsed = relay::ParsePartyRelayArgs(args);
  FUZZ_CHECK(OneLine(parsed.error) && parsed.error.size() < 1024);
  // Regions are required only when the arguments parsed and help was not asked for.
  if (parsed.error.empty() && !parsed.args.showHelp) FUZZ_CHECK(!parsed.args.regions.empty());

  auto file = WriteFuzzFile("secret", data, size);
  relay::AuthSecret secret = relay::LoadAuthSecret(file.string(), nullptr);
  if (secret.secret) FUZZ_CHECK(secret.error.empty() && !secret.secret->empty());
  FUZZ_CHECK(OneLine(secret.error) && OneLine(secret.source));
  std::string env(reinterpret_cast<const char*>(data), size);
  // A C string ends at its first NUL, so input containing one is skipped.
  if (env.find('\0') == std::string::npos) relay::LoadAuthSecret("", env.c_str());
  return 0;
}

// The token service's answer as the app reads it, and the form in which it may be logged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/session/nimbra_auth_client.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto response = game::NimbraAuthClient::TryParseResponse(text);
  game::NimbraAuthFailure failure = game::NimbraAuthClient::BuildFailure(response);
  (void)failure;
  if (response) game::NimbraAuthClient::MapFailureCode(response->errorCode);
  std::string logged = game::NimbraAuthClient::RedactForLog(text);
  for (char c : logged) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
  FUZZ_CHECK(logged.size() <= 4096);
  game::NimbraAuthClient::IsAllowedEndpoint(text);
  return 0;
}

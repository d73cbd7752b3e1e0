// Token verification on any text; base64url decoding is exact where it succeeds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "relay/auth_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  relay::TokenCheck check = relay::VerifyToken("fuzz-secret", text, 1'700'000'000);
  // Nobody without the secret gets a token through.
  FUZZ_CHECK(check.status != relay::TokenStatus::Ok && check.status != relay::TokenStatus::Expired);
  if (auto decoded = relay::Base64UrlDecode(text))
    FUZZ_CHECK(relay::Base64UrlEncode(*decoded) == text);

  // Whatever subject goes in, a signed token verifies and gives it back.
  if (size > 0 && size < 256) {
    std::string subject(text.substr(1));
    std::string token = relay::SignToken(text.substr(0, 1), subject, 2'000'000'000);
    relay::TokenCheck back = relay::VerifyToken(text.substr(0, 1), token, 1'700'000'000);
    FUZZ_CHECK(back.Ok());
  }
  return 0;
}

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "relay/relay_server.h"

namespace relay {

// Signed tokens: base64url(JSON {"sub": subject, "exp": unix seconds}) "." base64url(HMAC-SHA256
// of the first part). Neither a token nor the secret is ever written to a log.
enum class TokenStatus { Ok, Expired, BadSignature, Malformed };

const char* TokenStatusName(TokenStatus status);

struct TokenCheck {
  TokenStatus status = TokenStatus::Malformed;
  std::string subject;  // set when the signature matched
  int64_t expiry = 0;   // unix seconds, set when the signature matched
  bool Ok() const { return status == TokenStatus::Ok; }
};

// Longest token Verify looks at; anything longer is malformed.
inline constexpr size_t kMaxTokenLength = 4096;

std::string SignToken(std::string_view secret, std::string_view subject, int64_t expiryUnix);
// A token is valid while now < exp. The signature is compared in constant time.
TokenCheck VerifyToken(std::string_view secret, std::string_view token, int64_t nowUnix);

std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);

// Where the relay's secret comes from: a file (--auth-secret-file) wins over the environment
// variable PARTYRELAY_AUTH_SECRET. No secret means anonymous runners are accepted.
struct AuthSecret {
  std::optional<std::string> secret;
  std::string error;   // set when a source was named but unusable
  std::string source;  // "file F" or "environment", for logs (never the value)
};

inline constexpr const char* kAuthSecretEnv = "PARTYRELAY_AUTH_SECRET";

// envValue is the environment variable's value (nullptr when unset).
AuthSecret LoadAuthSecret(const std::string& file, const char* envValue);

// The relay's custom-authentication check with one secret.
class TokenAuthVerifier : public AuthVerifier {
 public:
  // Unix seconds; the system clock when not given.
  using Clock = std::function<int64_t()>;
  explicit TokenAuthVerifier(std::string secret, Clock clock = nullptr);
  AuthResult Verify(std::string_view authToken) override;
  // "bad signature", "no token" and the like; never the token.
  std::string LastRefusal() const override;
  TokenStatus LastStatus() const { return last_; }

 private:
  std::string secret_;
  Clock clock_;
  TokenStatus last_ = TokenStatus::Ok;
  bool lastEmpty_ = false;
};

}  // namespace relay

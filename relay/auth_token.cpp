/*
 * Makes and checks signed tokens, and loads the secret they are signed with. SignToken encodes a
 * JSON payload and appends a MAC over the encoded text; VerifyToken takes the two parts apart
 * again and checks them in order: shape, signature, payload, expiry. TokenAuthVerifier runs that
 * check against a clock and keeps the latest outcome, so LastRefusal must be read before the next
 * Verify call replaces it.
 */
#include "relay/auth_token.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "net/error_text.h"
#include "relay/hmac_sha256.h"

namespace relay {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t kMacSize = std::tuple_size_v<Sha256Digest>;
constexpr size_t kMaxSecretFileBytes = 64 * 1024;

// The inverse of kAlphabet, and the two must change together. Returns -1 for any other character,
// including '=' and the '+' and '/' of plain base64.
int DecodeChar(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

const char* TokenStatusName(TokenStatus status) {
  switch (status) {
    case TokenStatus::Ok:
      return "ok";
    case TokenStatus::Expired:
      return "expired";
    case TokenStatus::BadSignature:
      return "bad signature";
    case TokenStatus::Malformed:
      return "malformed";
  }
  return "malformed";
}

std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  // The tail is written without padding: one leftover byte gives two characters, two give three.
  // The unused low bits are zero, which the decoder insists on.
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = at(i) << 16;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
  } else if (rest == 2) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
  }
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  // Unpadded only; a length of 1 mod 4 cannot come from any input.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = DecodeChar(c);
    if (v < 0) return std::nullopt;
    // Old bits fall off the top of acc, which is harmless because fewer than 8 are still pending.
    // "QQ" is 16, 16: 12 bits, giving the byte 65 and four zero bits left over. "QR" leaves 0001
    // and is refused.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // Leftover bits must be zero so that each byte string has one encoding.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::string SignToken(std::string_view secret, std::string_view subject, int64_t expiryUnix) {
  nlohmann::ordered_json payload;
  payload["sub"] = std::string(subject);
  payload["exp"] = expiryUnix;
  std::string body =
      Base64UrlEncode(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  // The MAC covers the encoded text, not the JSON, so the verifier needs no agreement on key order
  // or spacing.
  Sha256Digest mac = HmacSha256(secret, body);
  return body + "." +
         Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

TokenCheck VerifyToken(std::string_view secret, std::string_view token, int64_t nowUnix) {
  TokenCheck result;
  // The result starts as Malformed, so each plain return from here on reports that status.
  if (token.empty() || token.size() > kMaxTokenLength) return result;
  size_t dot = token.find('.');
  if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos)
    return result;
  std::string_view body = token.substr(0, dot);
  auto sig = Base64UrlDecode(token.substr(dot + 1));
  auto payloadText = Base64UrlDecode(body);
  if (!sig || !payloadText || body.empty()) return result;
  if (sig->size() != kMacSize) {
    result.status = TokenStatus::BadSignature;
    return result;
  }
  // The signature is checked before the payload is parsed, so the JSON parser only sees text
  // signed with this secret.
  Sha256Digest mac = HmacSha256(secret, body);
  if (!ConstantTimeEqual(mac, {reinterpret_cast<const uint8_t*>(sig->data()), sig->size()})) {
    result.status = TokenStatus::BadSignature;
    return result;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value.
  auto payload = nlohmann::json::parse(*payloadText, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) return result;
  auto sub = payload.find("sub");
  auto exp = payload.find("exp");
  if (sub == payload.end() || !sub->is_string()) return result;
  if (exp == payload.end() || !exp->is_number_integer()) return result;
  result.subject = sub->get<std::string>();
  result.expiry = exp->get<int64_t>();
  // The subject and expiry are filled in for an expired token too, so callers must look at the
  // status. A token whose expiry equals the current second has expired.
  result.status = nowUnix < result.expiry ? TokenStatus::Ok : TokenStatus::Expired;
  return result;
}

// Has three outcomes: a secret, an error, or neither when no source was named. A named file that
// cannot be used is an error and does not fall back to the environment.
AuthSecret LoadAuthSecret(const std::string& file, const char* envValue) {
  AuthSecret out;
  std::string value;
  if (!file.empty()) {
    out.source = "file " + net::QuoteValue(file, 200);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      out.error = "cannot read auth secret " + out.source;
      return out;
    }
    // Asking for one byte more than the limit shows that a file is too large without reading all
    // of it.
    std::string data(kMaxSecretFileBytes + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    if (data.size() > kMaxSecretFileBytes) {
      out.error = "auth secret " + out.source + " is larger than 64 KiB";
      return out;
    }
    value = std::move(data);
  } else if (envValue && *envValue) {
    out.source = "environment";
    value = envValue;
  } else {
    return out;
  }
  // A trailing newline from an editor or `echo` is not part of the secret.
  while (!value.empty() && IsSpace(value.back())) value.pop_back();
  // Whitespace alone counts as empty, and is an error rather than a silent switch to running
  // without a secret.
  if (value.empty()) {
    out.error = "auth secret from " + out.source + " is empty";
    return out;
  }
  out.secret = std::move(value);
  return out;
}

TokenAuthVerifier::TokenAuthVerifier(std::string secret, Clock clock)
    : secret_(std::move(secret)), clock_(std::move(clock)) {}

AuthResult TokenAuthVerifier::Verify(std::string_view authToken) {
  int64_t now = clock_ ? clock_()
                       : std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  last_ = VerifyToken(secret_, authToken, now).status;
  // VerifyToken reports an empty token as Malformed, so this flag is what lets LastRefusal say "no
  // token" instead.
  lastEmpty_ = authToken.empty();
  return last_ == TokenStatus::Ok ? AuthResult::Ok : AuthResult::Refused;
}

std::string TokenAuthVerifier::LastRefusal() const {
  return lastEmpty_ ? "no token" : TokenStatusName(last_);
}

}  // namespace relay

#pragma once

// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104) for the relay's token signatures. Ours, so the
// server loads no crypto library: OpenSSL's one-time set-up alone costs a relay more memory
// than a whole bare forwarder's traffic state. The tests check them against the published
// vectors and against OpenSSL.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace relay {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::string_view data);
Sha256Digest HmacSha256(std::string_view key, std::string_view data);

// Equal sizes and bytes; the time taken depends on the size only, not on where bytes differ.
bool ConstantTimeEqual(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace relay

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Standard Base64 (RFC 4648 alphabet, with padding, no line breaks).
std::string Base64Encode(const std::vector<uint8_t>& bytes);
std::string Base64Encode(std::string_view bytes);
// Strict: only the alphabet, padding at the end, a length that is a multiple of 4.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine

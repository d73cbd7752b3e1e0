#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/session_types.h"

namespace game {

// The bytes a client sends with its join: UTF-8 "2|<appVersion>|<intent>", or the app version
// alone (legacy form) for rooms that do not advertise the current protocol.
class MatchmakingConnectionToken {
 public:
  static constexpr const char* FormatVersion = "2";
  static constexpr char Separator = '|';
  // Longer tokens are refused before they are decoded.
  static constexpr size_t MaxTokenBytes = 128;

  static std::vector<uint8_t> Create(std::string_view appVersion, LobbyJoinIntent intent);
  static std::vector<uint8_t> CreateLegacy(std::string_view appVersion);
  // False for a missing, oversized, ill-formed or malformed token, or one whose version is
  // empty or white space. appVersion and intent are reset first.
  static bool TryParse(std::span<const uint8_t> token, std::string& appVersion,
                       LobbyJoinIntent& intent);
};

}  // namespace game

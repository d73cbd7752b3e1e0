#pragma once

#include <array>
#include <string>
#include <string_view>

namespace game {

// The networking cloud's region codes and the one-character abbreviation of each, used as the
// fifth character of a room code.
class NimbraRegions {
 public:
  static constexpr std::array<const char*, 19> AllRegions = {
      "asia", "au",  "cae", "cn", "eu", "hk",  "in", "jp",   "kr", "rue",
      "ru",   "ruk", "za",  "sa", "tr", "uae", "us", "ussc", "usw"};
  static constexpr std::string_view IndexChars = "123456789ABCDEFGHJKLMNPQRSTUVWXY";

  // An unknown region counts as the first one.
  static char RegionToChar(std::string_view region);
  // A character outside the used part of IndexChars gives the first region.
  static std::string CharToRegion(char32_t c);
  static bool IsRegionChar(char32_t c);
  // Index in AllRegions, or -1.
  static int GetRegionIndex(std::string_view region);
};

}  // namespace game

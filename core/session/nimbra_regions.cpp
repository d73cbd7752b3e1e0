/*
 * Translates between region names and single characters by their shared position in two tables,
 * ignoring case. Both directions fall back to the first entry for unknown input, so use
 * GetRegionIndex or IsRegionChar to tell an unknown value apart.
 */
#include "core/session/nimbra_regions.h"

#include "engine/text.h"

namespace game {

namespace {

// Position of the upper-cased character among the region characters in use, or -1.
int RegionCharIndex(char32_t c) {
  char32_t upper = engine::text::ToUpperInvariant(c);
  // Must precede the cast to char, which could turn U+0141 into A.
  if (upper > 0x7f) return -1;
  size_t at = NimbraRegions::IndexChars.find(static_cast<char>(upper));
  // Characters beyond the last region are refused, which keeps CharToRegion's index in range.
  if (at == std::string_view::npos || at >= NimbraRegions::AllRegions.size()) return -1;
  return static_cast<int>(at);
}

}  // namespace

int NimbraRegions::GetRegionIndex(std::string_view region) {
  std::string lower = engine::text::ToLowerInvariant(region);
  for (size_t i = 0; i < AllRegions.size(); ++i)
    if (lower == AllRegions[i]) return static_cast<int>(i);
  return -1;
}

char NimbraRegions::RegionToChar(std::string_view region) {
  int index = GetRegionIndex(region);
  if (index < 0 || static_cast<size_t>(index) >= IndexChars.size()) index = 0;
  return IndexChars[static_cast<size_t>(index)];
}

std::string NimbraRegions::CharToRegion(char32_t c) {
  int index = RegionCharIndex(c);
  return AllRegions[index < 0 ? 0 : static_cast<size_t>(index)];
}

bool NimbraRegions::IsRegionChar(char32_t c) {
  return RegionCharIndex(c) >= 0;
}

}  // namespace game

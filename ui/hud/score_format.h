#pragma once

#include <string>

namespace game {

// Fixed number texts of the in-game HUD, the same on every device (no process locale).

// The ordinal suffix of n >= 1 by its decimal text: "st", "nd", "rd" or "th" (11, 12, 13 and
// everything ending in them take "th").
const char* OrdinalSuffix(int n);
// n followed by its suffix: "1st", "2nd", "11th", "21st".
std::string Ordinal(int n);
// A fraction as a percentage with two decimals: 0.5 is "50.00%".
std::string PercentText(float fraction);
// Truncated towards zero: 12.9 is "12".
std::string WholeNumberText(float value);
// Truncated towards zero, in metres: 12.9 is "12m".
std::string MeterText(float value);

}  // namespace game

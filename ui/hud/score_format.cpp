/*
 * Turns numbers into HUD texts, with whole-number and metre texts sharing one clamped truncation
 * so that huge or NaN scores still give a defined result.
 */
#include "ui/hud/score_format.h"

#include <cmath>
#include <limits>

#include "engine/text.h"

namespace game {

namespace {

// Truncates towards zero within the range of int (NaN counts as 0).
long long Truncated(float value) {
  if (std::isnan(value)) return 0;
  // As a float the largest int rounds up to 2147483648, so the test below must be >= to stop that
  // value before the cast.
  constexpr float kMax = static_cast<float>(std::numeric_limits<int>::max());
  constexpr float kMin = static_cast<float>(std::numeric_limits<int>::min());
  if (value >= kMax) return std::numeric_limits<int>::max();
  if (value <= kMin) return std::numeric_limits<int>::min();
  return static_cast<long long>(std::trunc(value));
}

}  // namespace

const char* OrdinalSuffix(int n) {
  // The remainder is taken before abs, so even the lowest int is fine. 111 leaves 11 and takes
  // "th"; 121 leaves 21, passes on to its last digit and takes "st".
  const int lastTwo = std::abs(n % 100);
  if (lastTwo >= 11 && lastTwo <= 13) return "th";
  switch (std::abs(n % 10)) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

std::string Ordinal(int n) {
  return std::to_string(n) + OrdinalSuffix(n);
}

std::string PercentText(float fraction) {
  return engine::text::Format("{0:F2}%", static_cast<double>(fraction) * 100.0);
}

std::string WholeNumberText(float value) {
  return std::to_string(Truncated(value));
}

std::string MeterText(float value) {
  return WholeNumberText(value) + "m";
}

}  // namespace game

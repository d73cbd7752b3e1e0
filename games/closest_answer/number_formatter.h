#pragma once

#include <string>
#include <string_view>

namespace game::ClosestAnswer {

// The display form of number texts shown by the quiz's screens.
struct NumberFormatter {
  // Groups the part before the first "." by threes from its right end with ",", and keeps the
  // part after it (up to a second ".") as it stands. Every character counts, a sign included;
  // nothing is checked.
  static std::string FormatNumberForDisplay(std::string_view input);
  // A float as plain text: the shortest digits that read back as the same value, "." as the
  // decimal point, no exponent and no grouping.
  static std::string InvariantText(float value);
};

}  // namespace game::ClosestAnswer

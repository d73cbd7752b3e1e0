/*
 * Makes number texts for display: one function groups characters by position alone, the other
 * writes a float independently of the locale.
 */
#include "games/closest_answer/number_formatter.h"

#include <charconv>
#include <cmath>

namespace game::ClosestAnswer {

std::string NumberFormatter::FormatNumberForDisplay(std::string_view input) {
  if (input.empty()) return "";
  std::string_view integerPart = input;
  std::string_view decimalPart;
  const size_t dot = input.find('.');
  const bool hasDot = dot != std::string_view::npos;
  if (hasDot) {
    integerPart = input.substr(0, dot);
    std::string_view rest = input.substr(dot + 1);
    decimalPart = rest.substr(0, rest.find('.'));
  }
  std::string out;
  out.reserve(input.size() + input.size() / 3 + 1);
  const size_t n = integerPart.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes before a character when a multiple of three remain: for "1234567" that is at i
    // = 1 and i = 4, giving "1,234,567".
    if (i > 0 && n > 3 && (n - i) % 3 == 0) out += ',';
    out += integerPart[i];
  }
  // A trailing point is kept, so "12." still shows its point while decimals are being typed.
  if (hasDot) {
    out += '.';
    out += decimalPart;
  }
  return out;
}

std::string NumberFormatter::InvariantText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Long enough for any finite float in fixed form; the largest has 39 digits.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace game::ClosestAnswer

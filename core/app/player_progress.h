#pragma once

#include <string>
#include <string_view>

namespace game {

// The stored progress record.
struct PlayerProgress {
  int curentLevel = 0;
  int gold = 0;

  // Compact JSON, fields in declaration order: {"curentLevel":0,"gold":0}.
  std::string ToJson() const;
  // Reads a stored record: unknown keys are ignored and a missing key leaves
  // that field 0. Text that is not a JSON object, or a field that is not a
  // whole number in range, fails with `error` set and `out` untouched.
  static bool FromJson(std::string_view text, PlayerProgress& out, std::string* error = nullptr);
};

}  // namespace game

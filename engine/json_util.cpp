/*
 * Parses JSON, reads typed members and writes compact text, reporting failure by return value
 * instead of by exception. ParseJson scans the bracket depth before the library sees the text. The
 * readers share Member for the lookup and write their output only after type and range have been
 * checked, so a caller can preset a default and ignore the result.
 */
#include "engine/json_util.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

// Depth of brackets outside strings; false when it goes past the limit.
bool DepthWithinLimit(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so the quote in \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Depth 256 passes and 257 fails. Bracket kinds are not matched here; that is left to the
      // parser.
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// A member whose value is JSON null is found, and then fails the type check of the reader.
const nlohmann::json* Member(const nlohmann::json& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

template <class T>
bool ReadInteger(const nlohmann::json& j, std::string_view key, T& out) {
  const nlohmann::json* v = Member(j, key);
  if (!v) return false;
  // Must come before the signed test, which is also true for unsigned values. Read as int64_t,
  // 18446744073709551615 would wrap to -1; for an int, 3000000000 is refused here.
  if (v->is_number_unsigned()) {
    auto u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(u);
    return true;
  }
  if (v->is_number_integer()) {
    auto i = v->get<int64_t>();
    // An int64_t value fits an int64_t by definition, so the range test is compiled only for
    // narrower types.
    if constexpr (sizeof(T) < sizeof(int64_t)) {
      if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) return false;
    }
    out = static_cast<T>(i);
    return true;
  }
  return false;
}

}  // namespace

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error) {
  if (!DepthWithinLimit(text)) {
    if (error) *error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

bool ReadInt(const nlohmann::json& j, std::string_view key, int& out) {
  return ReadInteger(j, key, out);
}

bool ReadInt64(const nlohmann::json& j, std::string_view key, int64_t& out) {
  return ReadInteger(j, key, out);
}

bool ReadFloat(const nlohmann::json& j, std::string_view key, float& out) {
  const nlohmann::json* v = Member(j, key);
  if (!v || !v->is_number()) return false;
  double d = v->get<double>();
  // Checked as a double, since converting a value beyond the float range is undefined: 1e39 is a
  // finite double but too large for a float.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

bool ReadBool(const nlohmann::json& j, std::string_view key, bool& out) {
  const nlohmann::json* v = Member(j, key);
  if (!v || !v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

bool ReadString(const nlohmann::json& j, std::string_view key, std::string& out) {
  const nlohmann::json* v = Member(j, key);
  if (!v || !v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

std::string DumpCompact(const nlohmann::ordered_json& j) {
  try {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "null";
  }
}

std::string DumpCompact(const nlohmann::json& j) {
  try {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    // The fallback is itself valid JSON, so a reader can still parse it.
    return "null";
  }
}

}  // namespace engine

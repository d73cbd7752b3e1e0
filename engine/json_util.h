#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Nesting deeper than this is refused, so hostile input cannot exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON text; on failure returns nothing and, when `error` is given, sets a message.
// Never throws.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error = nullptr);

// Typed readers of an object's member. False, with `out` untouched, when `j` is not an
// object, the key is missing, or the value has another type or does not fit.
// ReadFloat accepts any JSON number that fits a float.
bool ReadInt(const nlohmann::json& j, std::string_view key, int& out);
bool ReadInt64(const nlohmann::json& j, std::string_view key, int64_t& out);
bool ReadFloat(const nlohmann::json& j, std::string_view key, float& out);
bool ReadBool(const nlohmann::json& j, std::string_view key, bool& out);
bool ReadString(const nlohmann::json& j, std::string_view key, std::string& out);

// Compact text (no white space), members in their stored order. Ill-formed UTF-8 in
// strings is written as U+FFFD. Never throws.
std::string DumpCompact(const nlohmann::ordered_json& j);
std::string DumpCompact(const nlohmann::json& j);

}  // namespace engine

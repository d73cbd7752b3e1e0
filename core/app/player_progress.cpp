/*
 * Converts the player's progress to JSON text and back. Reading checks each number through
 * ReadWholeInt and fills a temporary record, so a failure leaves the caller's record as it was.
 */
#include "core/app/player_progress.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace game {

namespace {

// A whole number that fits an int (a value such as 5.0 counts as whole).
bool ReadWholeInt(const nlohmann::json& value, int& out) {
  if (value.is_number_integer()) {
    // is_number_integer also holds for unsigned values, which are compared as uint64_t so that a
    // huge one cannot turn negative.
    if (value.is_number_unsigned()) {
      auto v = value.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
      out = static_cast<int>(v);
      return true;
    }
    auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // The range test must precede the cast, which is undefined for values an int cannot hold.
    // Written as a negation, it also rejects NaN.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
      return false;
    if (static_cast<double>(static_cast<int>(d)) != d) return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

}  // namespace

std::string PlayerProgress::ToJson() const {
  nlohmann::ordered_json j;
  // FromJson looks up this exact spelling, so both must change together, and records already saved
  // use it.
  j["curentLevel"] = curentLevel;
  j["gold"] = gold;
  return j.dump();
}

bool PlayerProgress::FromJson(std::string_view text, PlayerProgress& out, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return fail("not valid JSON");
  if (!j.is_object()) return fail("not a JSON object");
  PlayerProgress read;
  // A missing key keeps the value of a new PlayerProgress, but a key that is present with null or
  // 2.5 fails the whole read.
  if (auto it = j.find("curentLevel"); it != j.end() && !ReadWholeInt(*it, read.curentLevel))
    return fail("\"curentLevel\" is not a whole number");
  if (auto it = j.find("gold"); it != j.end() && !ReadWholeInt(*it, read.gold))
    return fail("\"gold\" is not a whole number");
  out = read;
  return true;
}

}  // namespace game

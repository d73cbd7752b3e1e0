/*
 * Builds MatchMakerSettings from JSON laid over a caller's base values. LoadMatchMakerSettings
 * reads a bounded amount of a file and passes the text to ParseMatchMakerSettings, which checks
 * one key after another and returns at the first fault. A result carries either a complete set of
 * settings or an error text that starts with the file name, so a half-applied file never reaches
 * the caller.
 */
#include "core/session/match_maker_settings.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/json_util.h"

namespace game {

namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;

// Leaves settings empty, which is what makes Ok() return false.
MatchMakerSettingsResult Fail(std::string_view fileName, const std::string& why) {
  MatchMakerSettingsResult r;
  r.error = std::string(fileName) + ": " + why;
  return r;
}

}  // namespace

// The finite test turns away NaN and infinity before the range is looked at. 0 fails, 0.5 and 300
// pass, 300.5 fails.
bool IsTokenRequestTimeout(double seconds) {
  return std::isfinite(seconds) && seconds > 0 &&
         seconds <= MatchMakerSettings::MaxTokenRequestTimeoutSeconds;
}

MatchMakerSettingsResult ParseMatchMakerSettings(std::string_view json, std::string_view fileName,
                                                 const MatchMakerSettings& base) {
  std::string error;
  auto j = engine::ParseJson(json, &error);
  // The parser's message is cut at "; last read". Without that marker find gives npos and substr
  // keeps the whole message.
  if (!j)
    return Fail(fileName, "not valid JSON (" + error.substr(0, error.find("; last read")) + ")");
  if (!j->is_object()) return Fail(fileName, "the settings must be a JSON object");
  // Reads go into a copy, so a fault in a later key discards the earlier ones and base stays as it
  // was.
  MatchMakerSettings s = base;
  auto has = [&](const char* key) { return j->contains(key); };
  auto wrong = [&](const char* key, const char* what) {
    return Fail(fileName, std::string("\"") + key + "\" must be " + what);
  };
  if (has("useCustomNimbraAuthentication") &&
      !engine::ReadBool(*j, "useCustomNimbraAuthentication", s.useCustomNimbraAuthentication))
    return wrong("useCustomNimbraAuthentication", "true or false");
  if (has("nimbraAuthTokenEndpoint") &&
      !engine::ReadString(*j, "nimbraAuthTokenEndpoint", s.nimbraAuthTokenEndpoint))
    return wrong("nimbraAuthTokenEndpoint", "a text");
  // The range is tested after the value has been stored in s; that does no harm because a failure
  // drops s.
  if (has("nimbraAuthRequestTimeoutSeconds") &&
      (!engine::ReadFloat(*j, "nimbraAuthRequestTimeoutSeconds",
                          s.nimbraAuthRequestTimeoutSeconds) ||
       !IsTokenRequestTimeout(s.nimbraAuthRequestTimeoutSeconds)))
    return wrong("nimbraAuthRequestTimeoutSeconds", TokenRequestTimeoutRule);
  if (has("editorAndroidVersionCode") &&
      !engine::ReadInt(*j, "editorAndroidVersionCode", s.editorAndroidVersionCode))
    return wrong("editorAndroidVersionCode", "a whole number");
  if (has("testSessionName") && !engine::ReadString(*j, "testSessionName", s.testSessionName))
    return wrong("testSessionName", "a text");
  if (has("maxAllowedMatchmakingPing") &&
      (!engine::ReadInt(*j, "maxAllowedMatchmakingPing", s.maxAllowedMatchmakingPing) ||
       s.maxAllowedMatchmakingPing < 0))
    return wrong("maxAllowedMatchmakingPing", "a whole number of milliseconds, 0 or more");
  MatchMakerSettingsResult r;
  r.settings = s;
  return r;
}

MatchMakerSettingsResult LoadMatchMakerSettings(const std::filesystem::path& file,
                                                const MatchMakerSettings& base) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(file.string(), "cannot read the file");
  // One byte more than the limit is requested, so a file of exactly 65536 bytes passes while a
  // longer one shows itself without being read whole.
  std::string text(kMaxSettingsBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount is the number of bytes really read; a short read is the normal case here and not an
  // error.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxSettingsBytes) return Fail(file.string(), "larger than 64 KiB");
  return ParseMatchMakerSettings(text, file.string(), base);
}

}  // namespace game

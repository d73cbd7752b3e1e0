#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The session manager's settings, from a JSON settings file (keys as the field names) and the
// program's flags. The token login is off unless turned on.
struct MatchMakerSettings {
  // The longest token request time-out a setting may ask for (the HTTP client takes whole
  // seconds; a larger value is a mistake, not a wait anybody wants).
  static constexpr float MaxTokenRequestTimeoutSeconds = 300;

  bool useCustomNimbraAuthentication = false;
  std::string nimbraAuthTokenEndpoint;
  float nimbraAuthRequestTimeoutSeconds = 10;
  int editorAndroidVersionCode = 4;
  // Empty: single-player rooms get a fresh room code.
  std::string testSessionName;
  int maxAllowedMatchmakingPing = 70;
};

struct MatchMakerSettingsResult {
  std::optional<MatchMakerSettings> settings;
  std::string error;  // names the file and the fault when settings is empty
  bool Ok() const { return settings.has_value(); }
};

// A token request time-out a setting may hold: finite, above 0, at most the maximum.
bool IsTokenRequestTimeout(double seconds);
inline constexpr const char* TokenRequestTimeoutRule = "a number of seconds above 0, at most 300";
static_assert(MatchMakerSettings::MaxTokenRequestTimeoutSeconds == 300, "the rule's text names it");

// Keys missing from the file keep the values of `base`; unknown keys are ignored. A value of
// the wrong type or out of range is an error. fileName is only used in error texts.
MatchMakerSettingsResult ParseMatchMakerSettings(std::string_view json, std::string_view fileName,
                                                 const MatchMakerSettings& base = {});
MatchMakerSettingsResult LoadMatchMakerSettings(const std::filesystem::path& file,
                                                const MatchMakerSettings& base = {});

}  // namespace game

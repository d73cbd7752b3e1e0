#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The session manager's settings, from a JSON settings file (keys as the field names) and the
// program's flags. The token login is off unless turned on.
struct MatchMakerSettings {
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

// Keys missing from the file keep the values of `base`; unknown keys are ignored. A value of
// the wrong type or out of range is an error. fileName is only used in error texts.
MatchMakerSettingsResult ParseMatchMakerSettings(std::string_view json, std::string_view fileName,
                                                 const MatchMakerSettings& base = {});
MatchMakerSettingsResult LoadMatchMakerSettings(const std::filesystem::path& file,
                                                const MatchMakerSettings& base = {});

}  // namespace game

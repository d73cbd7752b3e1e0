/*
 * Reads the drawing themes from a JSON asset and keeps them in the App's state. DrawItThemes loads
 * them on the first request through LoadThemes, which reads the file and hands its text to
 * ParseThemes. Both report failure as false plus a message, and the caller's list changes only
 * once the whole text has passed.
 */
#include "games/draw_it/theme_catalog.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "engine/app.h"
#include "engine/assets.h"
#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/text.h"

namespace game::DrawIt {

namespace {

struct LoadedThemes {
  bool loaded = false;
  std::vector<ThemeData> themes;
};

// Returns false so that a check can set the message and leave in one statement.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

}  // namespace

bool ParseThemes(std::string_view text, std::vector<ThemeData>& themes, std::string& error) {
  std::string parseError;
  std::optional<nlohmann::json> root = engine::ParseJson(text, &parseError);
  if (!root) return Fail(error, "not JSON: " + parseError);
  if (!root->is_object() || !root->contains("themes") || !(*root)["themes"].is_array())
    return Fail(error, "no \"themes\" array");
  const auto& list = (*root)["themes"];
  if (list.size() > kMaxThemes) return Fail(error, "too many themes");
  // Collected aside and moved out at the end, so a fault in the last prompt leaves `themes` as it
  // was.
  std::vector<ThemeData> out;
  for (size_t t = 0; t < list.size(); ++t) {
    const auto& entry = list[t];
    std::string where = "theme " + std::to_string(t);
    ThemeData theme;
    if (!engine::ReadString(entry, "name", theme.name)) return Fail(error, where + ": no name");
    // `entry` is const, and [] with a missing key is undefined on a const json, so contains has to
    // come first.
    if (!entry.contains("levels") || !entry["levels"].is_array())
      return Fail(error, where + ": no \"levels\" array");
    const auto& levels = entry["levels"];
    if (levels.size() > kMaxLevelsPerTheme) return Fail(error, where + ": too many levels");
    for (size_t l = 0; l < levels.size(); ++l) {
      const auto& prompts = levels[l];
      std::string at = where + " level " + std::to_string(l);
      if (!prompts.is_array()) return Fail(error, at + ": not a list of prompts");
      if (prompts.size() > kMaxPromptsPerLevel) return Fail(error, at + ": too many prompts");
      ThemeLevel level;
      for (const auto& p : prompts) {
        if (!p.is_string()) return Fail(error, at + ": a prompt is not a string");
        std::string prompt = p.get<std::string>();
        // The limit counts bytes, not characters. Empty prompts pass, as do empty levels and an
        // empty theme list.
        if (prompt.size() > kMaxPromptBytes || !engine::text::IsValidUtf8(prompt))
          return Fail(error, at + ": a prompt is too long or not UTF-8");
        level.drawPrompts.push_back(std::move(prompt));
      }
      theme.levels.push_back(std::move(level));
    }
    out.push_back(std::move(theme));
  }
  themes = std::move(out);
  return true;
}

bool LoadThemes(const std::filesystem::path& file, std::vector<ThemeData>& themes,
                std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + file.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The shift binds before the comparison: 1048576 bytes still pass, one more does not.
  if (text.size() > 1 << 20) return Fail(error, file.string() + " is too large");
  if (!ParseThemes(text, themes, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

const std::vector<ThemeData>& DrawItThemes(engine::App& app) {
  LoadedThemes& state = app.State<LoadedThemes>();
  if (!state.loaded) {
    // Set before the attempt, so a failed load is logged once and not retried; callers then keep
    // getting an empty list.
    state.loaded = true;
    std::string error;
    if (!LoadThemes(engine::AssetPath(kThemesAsset), state.themes, error))
      engine::LogError("[DrawIt] The themes could not be loaded: " + error);
  }
  return state.themes;
}

}  // namespace game::DrawIt

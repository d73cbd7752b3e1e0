#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "games/draw_it/draw_it_types.h"

namespace engine {
class App;
}

namespace game::DrawIt {

// The themes' data file, under the assets folder.
inline constexpr const char* kThemesAsset = "draw_it/themes.json";
// Limits a themes file must keep.
inline constexpr size_t kMaxThemes = 64;
inline constexpr size_t kMaxLevelsPerTheme = 64;
inline constexpr size_t kMaxPromptsPerLevel = 16;
inline constexpr size_t kMaxPromptBytes = 64;

// {"themes": [{"name": "Animals", "levels": [["cat", "dog", ...], ...]}, ...]}. False with
// `error` set when the text is not such a document; nothing is kept from a bad file.
bool ParseThemes(std::string_view text, std::vector<ThemeData>& themes, std::string& error);
bool LoadThemes(const std::filesystem::path& file, std::vector<ThemeData>& themes,
                std::string& error);

// The App's themes, loaded once from the assets folder (empty, with the error logged, when the
// file is missing or bad).
const std::vector<ThemeData>& DrawItThemes(engine::App& app);

}  // namespace game::DrawIt

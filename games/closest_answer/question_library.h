#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/game_data.h"
#include "games/closest_answer/question.h"

namespace engine {
class App;
}

namespace game::ClosestAnswer {

// The quiz's catalogue key and its questions' folder under the assets folder.
inline constexpr const char* kGameKey = "closest_answer";
// A bundle text larger than this is refused.
inline constexpr size_t kMaxBundleBytes = 256 * 1024;
inline constexpr int kMaxLevelsPerTheme = 64;

// The folder of a theme's bundles: its name in lower case, spaces as "_" ("General" ->
// "general").
std::string ThemeFolderName(std::string_view themeName);
// Level `levelIndex` (from 0) of a theme: "<folder>/level_01.txt" for level 0.
std::filesystem::path LevelFile(const std::filesystem::path& questionsFolder,
                                std::string_view themeName, int levelIndex);

// One theme per catalogue theme, in catalogue order, each with the bundles found in its folder
// (level_01.txt, level_02.txt, ... up to the first one missing), parsed at load. A missing,
// unreadable or oversized file ends the theme's levels with a line in `problems`; so does a
// bundle without a question (it cannot be played).
std::vector<GameTheme> LoadQuestionThemes(const std::filesystem::path& questionsFolder,
                                          const std::vector<GameThemeData>& themes,
                                          std::vector<std::string>& problems);

// The App's quiz themes, loaded once from the assets folder for the catalogue's themes of the
// quiz; problems are logged as errors.
const std::vector<GameTheme>& QuizThemes(engine::App& app);

}  // namespace game::ClosestAnswer

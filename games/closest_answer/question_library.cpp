/*
 * Loads the quiz questions from text files, one folder per theme and one file per level, and keeps
 * them for the life of the app's state. QuizThemes is the way in: it takes the themes from the
 * game's catalogue entry, has LoadQuestionThemes read and parse the files, logs the problems and
 * caches the result. A bad file does not fail the load; its theme just ends up with fewer levels.
 */
#include "games/closest_answer/question_library.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/app/resources_manager.h"
#include "engine/app.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/text.h"
#include "games/closest_answer/question_text.h"

namespace game::ClosestAnswer {

namespace {

struct LoadedThemes {
  bool loaded = false;
  std::vector<GameTheme> themes;
};

// The file's text, or false with `problem` set.
bool ReadBundleText(const std::filesystem::path& file, std::string& text, std::string& problem) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    problem = "missing " + file.string();
    return false;
  }
  const auto size = std::filesystem::file_size(file, ec);
  // The size is checked before reading so that an oversized file is never pulled into memory.
  if (ec || size > kMaxBundleBytes) {
    problem = file.string() + " is too large";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problem = "cannot open " + file.string();
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!engine::text::IsValidUtf8(text)) {
    problem = file.string() + " is not UTF-8";
    return false;
  }
  return true;
}

}  // namespace

// Trimming comes before the replacement, so outer spaces do not become underscores: " World Facts
// " gives "world_facts".
std::string ThemeFolderName(std::string_view themeName) {
  std::string folder = engine::text::ToLowerInvariant(engine::text::Trim(themeName));
  for (char& c : folder)
    if (c == ' ') c = '_';
  return folder;
}

std::filesystem::path LevelFile(const std::filesystem::path& questionsFolder,
                                std::string_view themeName, int levelIndex) {
  char name[32];
  // Level indexes count from 0 and file names from 1, so index 0 is level_01.txt and index 9 is
  // level_10.txt.
  std::snprintf(name, sizeof name, "level_%02d.txt", levelIndex + 1);
  return questionsFolder / ThemeFolderName(themeName) / name;
}

std::vector<GameTheme> LoadQuestionThemes(const std::filesystem::path& questionsFolder,
                                          const std::vector<GameThemeData>& themes,
                                          std::vector<std::string>& problems) {
  std::vector<GameTheme> out;
  for (const GameThemeData& theme : themes) {
    // Added before any file is read, so a theme without files keeps its place and the result lines
    // up with the themes passed in.
    GameTheme& loaded = out.emplace_back();
    for (int level = 0; level < kMaxLevelsPerTheme; ++level) {
      const std::filesystem::path file = LevelFile(questionsFolder, theme.themeName, level);
      std::string text;
      std::string problem;
      // The first unreadable file ends the theme. With a levelCount of 3 and five files, all five
      // load and the miss at index 5 is silent; if the second file is missing, index 1 is reported
      // and only one level remains.
      if (!ReadBundleText(file, text, problem)) {
        // Running out of files after the catalogue's levels is how a theme ends.
        if (level < theme.levelCount) problems.push_back(problem);
        break;
      }
      QuestionBundle bundle;
      bundle.questionData = std::move(text);
      // The bundle's parser without the authoring tool's count line; bad records are named.
      std::vector<std::string> errors;
      bundle.questions = ParseQuestionText(bundle.questionData, &errors);
      for (const std::string& error : errors) problems.push_back(file.string() + ": " + error);
      if (bundle.questions.empty()) {
        problems.push_back(file.string() + " holds no question");
        // Stopping here rather than skipping keeps a level's position in the list equal to its
        // index.
        break;
      }
      loaded.levels.push_back(std::move(bundle));
    }
  }
  return out;
}

const std::vector<GameTheme>& QuizThemes(engine::App& app) {
  LoadedThemes& state = app.State<LoadedThemes>();
  if (state.loaded) return state.themes;
  // Set before the work, so a load that finds nothing is not repeated and its problems are logged
  // once.
  state.loaded = true;
  std::vector<GameThemeData> catalogueThemes;
  if (auto* resources = app.Singleton<ResourcesManager>())
    for (const auto& data : resources->GameList)
      if (data && data->gameKey == kGameKey) catalogueThemes = data->GameThemes;
  std::vector<std::string> problems;
  state.themes = LoadQuestionThemes(engine::AssetPath(kGameKey), catalogueThemes, problems);
  for (const std::string& problem : problems) engine::LogError("[ClosestAnswer] " + problem);
  return state.themes;
}

}  // namespace game::ClosestAnswer

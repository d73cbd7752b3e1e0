// The quiz's shipped questions: every theme of the catalogue entry has a bundle for every level
// the settings popup offers, and every bundle parses with whole records only, each with a
// number of 0 or more for its answer, a unit and a fact.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/resources_manager.h"
#include "engine/app.h"
#include "engine/assets.h"
#include "games/closest_answer/number_formatter.h"
#include "games/closest_answer/question_library.h"
#include "games/closest_answer/question_text.h"

namespace game::ClosestAnswer {
namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Records as the blank lines separate them, whatever their lines hold.
size_t RecordCount(const std::string& text) {
  size_t records = 0;
  bool inRecord = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const bool blank = text.find_first_not_of(" \t\r", start) >= end;
    if (!blank && !inRecord) ++records;
    inRecord = !blank;
    start = end + 1;
  }
  return records;
}

TEST(QuestionContent, EveryShippedBundleParsesWithANumberUnitAndFactPerQuestion) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& resources = app.CreateObject("ResourcesManager").AddComponent<ResourcesManager>();
  const GameData* quiz = nullptr;
  for (const auto& data : resources.GameList)
    if (data->gameKey == kGameKey) quiz = data.get();
  ASSERT_NE(quiz, nullptr);
  ASSERT_GE(quiz->GameThemes.size(), 3u);

  const std::vector<GameTheme>& themes = QuizThemes(app);
  EXPECT_EQ(app.GetLog().Count("[ClosestAnswer]"), 0u) << "a bundle failed to load";
  ASSERT_EQ(themes.size(), quiz->GameThemes.size());
  size_t total = 0;
  for (size_t t = 0; t < themes.size(); ++t) {
    const GameThemeData& theme = quiz->GameThemes[t];
    SCOPED_TRACE(theme.themeName);
    EXPECT_GE(theme.levelCount, 5);
    // A bundle for every level the popup can select.
    ASSERT_EQ(static_cast<int>(themes[t].levels.size()), theme.levelCount);
    for (int level = 0; level < theme.levelCount; ++level) {
      const auto file = LevelFile(engine::AssetPath(kGameKey), theme.themeName, level);
      SCOPED_TRACE(file.string());
      const std::string text = ReadFile(file);
      std::vector<std::string> errors;
      const std::vector<Question> questions = ParseQuestionText(text, &errors);
      EXPECT_TRUE(errors.empty()) << errors.front();
      // Every record became a question: none was cut short or lost its answer.
      EXPECT_EQ(questions.size(), RecordCount(text));
      EXPECT_GE(questions.size(), 10u);
      const auto& loaded = themes[t].levels[static_cast<size_t>(level)].questions;
      ASSERT_EQ(loaded.size(), questions.size());
      for (size_t q = 0; q < questions.size(); ++q) {
        const Question& question = questions[q];
        SCOPED_TRACE(question.questionText);
        EXPECT_TRUE(std::isfinite(question.correctAnswer));
        EXPECT_GE(question.correctAnswer, 0) << "players cannot type negative numbers";
        EXPECT_FALSE(question.questionText.empty());
        EXPECT_FALSE(question.unit.empty());
        EXPECT_FALSE(question.fact.empty());
        EXPECT_EQ(loaded[q].correctAnswer, question.correctAnswer);
        // An answer a player can type: at most two decimal places and ten characters.
        const std::string typed = NumberFormatter::InvariantText(question.correctAnswer);
        const size_t dot = typed.find('.');
        EXPECT_TRUE(dot == std::string::npos || typed.size() - dot - 1 <= 2) << typed;
        EXPECT_LE(typed.size(), 10u) << typed;
      }
      total += questions.size();
    }
  }
  EXPECT_GE(total, 150u);
}

}  // namespace
}  // namespace game::ClosestAnswer

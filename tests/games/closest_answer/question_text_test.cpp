// The quiz's question text: the bundle parser, the answer number reader and the display form of
// numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "games/closest_answer/number_formatter.h"
#include "games/closest_answer/question.h"
#include "games/closest_answer/question_library.h"
#include "games/closest_answer/question_text.h"
#include "tests/support/scratch_dir.h"

namespace game::ClosestAnswer {
namespace {

// The expected values can be compared exactly because each literal rounds to the same nearest
// float as the text. Spaces and tabs around the number are accepted, but not inside it, so "
// 1000.0 " reads as 1000 and "12 34" is refused. "1e39" is well formed yet refused, since the
// largest float is about 3.4e38.
TEST(AnswerNumber, ReadsPlainSignedAndExponentFormsAndRefusesTheRest) {
  const struct {
    const char* text;
    // An empty optional marks text that must be refused, which keeps it apart from "0", a valid
    // answer.
    std::optional<float> value;
  } cases[] = {
      {"1000", 1000},     {"1e3", 1000},  {"+1000", 1000},   {" 1000.0 ", 1000},
      {"\t1000\t", 1000}, {"1E+3", 1000}, {"2.5e-1", 0.25f}, {"-123456", -123456},
      {".5", 0.5f},       {"5.", 5},      {"0", 0},          {"8848.86", 8848.86f},
      {"1,000", {}},      {"1.2.3", {}},  {"", {}},          {"   ", {}},
      {".", {}},          {"+", {}},      {"1e", {}},        {"1e+", {}},
      {"e3", {}},         {"12 34", {}},  {"abc", {}},       {"NaN", {}},
      {"Infinity", {}},   {"1e39", {}},   {"0x10", {}},      {"--1", {}},
      {"1_000", {}},      {"١٢", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    std::optional<float> got = ParseAnswerNumber(c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.value);
    }
  }
}

// Position decides what a line means: question, answer, unit, then facts. The blank line after "8"
// is therefore the unit of the spider record, while the blank line after its fact ends the record.
TEST(QuestionText, ParsesRecordsByPositionAcrossLineEndsAndBlankLines) {
  const std::string lf =
      "\n\nHow tall is the tower?\n324\nm\nIt was finished in 1889.\nIt is made of iron.\n"
      "\n\n"
      "How many legs has a spider?\n8\n\n"
      "Facts after a blank unit line.\n"
      "\n"
      "Three lines only\n 7 \n  kg  \n\n";
  // Both variants are derived from the same text, so one set of expectations holds for all three
  // line endings. A lone carriage return must also end a line, or the last variant would be read
  // as a single line.
  std::string crlf;
  std::string cr;
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  for (const std::string& text : std::vector<std::string>{lf, crlf, cr}) {
    std::vector<std::string> errors;
    std::vector<Question> q = ParseQuestionText(text, &errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].questionText, "How tall is the tower?");
    EXPECT_EQ(q[0].correctAnswer, 324);
    EXPECT_EQ(q[0].unit, "m");
    // Separate fact lines are joined with one space.
    EXPECT_EQ(q[0].fact, "It was finished in 1889. It is made of iron.");
    // A blank third line is the (empty) unit; the lines after it are facts.
    EXPECT_EQ(q[1].unit, "");
    EXPECT_EQ(q[1].fact, "Facts after a blank unit line.");
    // The source lines are " 7 " and "  kg  ", so this record also checks that answer and unit are
    // trimmed.
    EXPECT_EQ(q[2].correctAnswer, 7);
    EXPECT_EQ(q[2].unit, "kg");
    EXPECT_EQ(q[2].fact, "");
  }
}

TEST(QuestionText, DropsBadAnswersWithTheirErrorAndUnfinishedRecordsSilently) {
  const std::string text =
      "Grouped answer\n1,000\nm\nfact\n\n"
      "Good one\n42\nkm\n\n"
      "Words for a number\nmany\n\n"
      "Cut short\n5\n";
  std::vector<std::string> errors;
  std::vector<Question> q = ParseQuestionText(text, &errors);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].questionText, "Good one");
  // Errors come in text order and quote the answer as written along with its question, so the bad
  // record can be found in the bundle.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Geçersiz sayı değeri: \"1,000\" (Soru: Grouped answer)",
                        "Geçersiz sayı değeri: \"many\" (Soru: Words for a number)"}));
  EXPECT_TRUE(ParseQuestionText("", &errors).empty());
  // The error list is optional, and lines holding only spaces or tabs count as blank, so they
  // start no record.
  EXPECT_TRUE(ParseQuestionText("\n \n\t\n", nullptr).empty());
}

// LoadQuestions is given no app, so the scope must be open before the call for its messages to
// reach the log counted here.
TEST(QuestionText, LoadQuestionsLogsItsErrorsAndTheCount) {
  engine::App app;
  engine::App::Scope scope(app);
  QuestionBundle bundle;
  bundle.questionData = "A\n1\nm\n\nB\nx\nm\n\nC\n3\nm\n";
  bundle.LoadQuestions();
  EXPECT_EQ(bundle.questions.size(), 2u);
  EXPECT_EQ(app.GetLog().Count("Geçersiz sayı değeri: \"x\" (Soru: B)"), 1u);
  EXPECT_EQ(app.GetLog().Count("2 soru yüklendi."), 1u);
  QuestionProvider provider{{bundle}};
  ASSERT_NE(provider.GetQuestion(0, 1), nullptr);
  // The refused record leaves no gap: A stays at index 0 and C moves up to index 1, which makes
  // index 2 the first one out of range.
  EXPECT_EQ(provider.GetQuestion(0, 1)->questionText, "C");
  EXPECT_EQ(provider.GetQuestion(0, 2), nullptr);
  EXPECT_EQ(provider.GetQuestion(1, 0), nullptr);
  EXPECT_EQ(provider.GetQuestion(-1, 0), nullptr);
}

// Only the digits before the dot are grouped, so "1234.5" becomes "1,234.5". A trailing or leading
// dot is kept as it stands, and anything from a second dot on is dropped.
TEST(NumberFormatter, GroupsTheIntegerPartByThrees) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"999", "999"},
      {"1000", "1,000"},
      {"1234567", "1,234,567"},
      {"1234.5", "1,234.5"},
      {"12.", "12."},
      {".5", ".5"},
      {"1.2.3", "1.2"},
      {"-123456", "-,123,456"},
      {"", ""},
      {"1234567890", "1,234,567,890"},
      {"0.25", "0.25"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberFormatter::FormatNumberForDisplay(c.in), c.out) << "\"" << c.in << "\"";
}

// The text must be the short decimal form without exponent or grouping. The float nearest to
// 8848.86 is really 8848.8603515625, yet it has to come out as "8848.86", and 1e7 as "10000000".
TEST(NumberFormatter, WritesFloatsPlainForTheGroupingStep) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{1500, "1500"},        {324, "324"},       {0, "0"},           {0.5f, "0.5"},
               {8848.86f, "8848.86"}, {1e7f, "10000000"}, {-12.25f, "-12.25"}};
  for (const auto& c : cases) EXPECT_EQ(NumberFormatter::InvariantText(c.value), c.text);
  EXPECT_EQ(NumberFormatter::FormatNumberForDisplay(NumberFormatter::InvariantText(1500)) + " km",
            "1,500 km");
}

TEST(QuestionThemes, LoadEachThemesBundlesUntilOneIsMissingAndNameWhatWasRefused) {
  const std::filesystem::path folder = testsupport::ScratchDir("quiz-bundles");
  // Paths come from LevelFile, so the bundles lie where the loader looks. Levels count from 0 but
  // file names from 1: level 0 is level_01.txt. The folder has to exist first because ofstream
  // creates none, and the temporary stream closes the file at the end of its statement, before
  // anything is loaded.
  auto write = [&](const std::string& theme, int level, const std::string& text) {
    const std::filesystem::path file = LevelFile(folder, theme, level);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  };
  write("Big Numbers", 0, "Q1\n1\nm\n\nQ2\n1,000\nm\n\nQ3\n3\nm\n");
  write("Big Numbers", 1, "Q\n2\nkg\n");
  // Level 2 is left out on purpose, so loading stops there and this file stays unread. That gap is
  // no problem entry, since the catalogue promises only levels 0 and 1.
  write("Big Numbers", 3, "never reached\n4\nm\n");
  write("Short", 0, "Q\n5\ns\n");
  write("Empty", 0, "\n\n  \n");
  std::vector<std::string> problems;
  const std::vector<GameTheme> themes =
      LoadQuestionThemes(folder, {{"Big Numbers", 2}, {"Short", 3}, {"Empty", 1}}, problems);
  // A theme without a usable bundle still keeps its place, so theme indexes match the catalogue's
  // order.
  ASSERT_EQ(themes.size(), 3u);
  // The refused record is named with its file; the others still load.
  ASSERT_EQ(themes[0].levels.size(), 2u);
  EXPECT_EQ(themes[0].levels[0].questions.size(), 2u);
  EXPECT_EQ(themes[0].levels[1].questions[0].unit, "kg");
  // A theme stops at its first missing file, which is a problem only within the catalogue's
  // level count; a bundle without a question is one too.
  EXPECT_EQ(themes[1].levels.size(), 1u);
  EXPECT_TRUE(themes[2].levels.empty());
  // One problem per theme, in catalogue order. "Short" promises three levels and has one, but only
  // its first missing file, level_02.txt, is reported because loading stops there.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("level_01.txt"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("\"1,000\""), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("level_02.txt"), std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find("holds no question"), std::string::npos) << problems[2];
  // The error_code overload does not throw on a file system error, so a failed clean-up cannot
  // fail the test.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace game::ClosestAnswer

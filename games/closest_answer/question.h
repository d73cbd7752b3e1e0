#pragma once

#include <string>
#include <vector>

namespace game::ClosestAnswer {

// One numeric question: its text, the true value the answers are ranked against, the unit
// written after numbers (may be empty) and a fact shown after the reveal (may be empty).
struct Question {
  std::string questionText;
  float correctAnswer = 0;
  std::string unit;
  std::string fact;

  Question() = default;
  Question(std::string text, float answer, std::string unitText)
      : questionText(std::move(text)), correctAnswer(answer), unit(std::move(unitText)) {}
  Question(std::string text, float answer, std::string unitText, std::string factText)
      : questionText(std::move(text)),
        correctAnswer(answer),
        unit(std::move(unitText)),
        fact(std::move(factText)) {}
};

// One level's questions: the authored text and the list parsed from it, in text order.
struct QuestionBundle {
  std::string questionData;
  std::vector<Question> questions;

  // Parses questionData and replaces questions with the result. Records whose answer is not a
  // number are dropped with an error line; the count of questions read is logged.
  void LoadQuestions();
};

// The bundles of one theme, one per level, in level order.
struct GameTheme {
  std::vector<QuestionBundle> levels;
};

// A few bundles, looked up by position.
struct QuestionProvider {
  std::vector<QuestionBundle> questionBundles;

  // The question, or null when either index is outside the bundles.
  const Question* GetQuestion(int bundleIndex, int questionIndex) const;
};

}  // namespace game::ClosestAnswer

/*
 * Fills a bundle from its authored text and looks questions up by bundle and position.
 */
#include "games/closest_answer/question.h"

#include "engine/log.h"
#include "engine/text.h"
#include "games/closest_answer/question_text.h"

namespace game::ClosestAnswer {

void QuestionBundle::LoadQuestions() {
  std::vector<std::string> errors;
  questions = ParseQuestionText(questionData, &errors);
  for (const std::string& error : errors) engine::LogError(error);
  engine::LogInfo(engine::text::Format("{0} soru yüklendi.", questions.size()));
}

const Question* QuestionProvider::GetQuestion(int bundleIndex, int questionIndex) const {
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (bundleIndex < 0 || static_cast<size_t>(bundleIndex) >= questionBundles.size()) return nullptr;
  const auto& questions = questionBundles[static_cast<size_t>(bundleIndex)].questions;
  if (questionIndex < 0 || static_cast<size_t>(questionIndex) >= questions.size()) return nullptr;
  // Points into the bundle's own list, so it must not be kept across a LoadQuestions call.
  return &questions[static_cast<size_t>(questionIndex)];
}

}  // namespace game::ClosestAnswer

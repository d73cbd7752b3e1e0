#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "games/closest_answer/question.h"

namespace game::ClosestAnswer {

// A number as a question's answer line writes it: optional white space, an optional sign,
// digits with an optional "." decimal point (at least one digit), an optional exponent; no
// group separators. None for anything else, and for values a float cannot hold.
std::optional<float> ParseAnswerNumber(std::string_view text);

// The questions of a bundle text. Records are separated by blank lines; a record's lines are
// the question, the answer, the unit (which may be blank) and any number of fact lines, which
// are joined by single spaces. Line ends are LF, CR LF or CR; every line is trimmed. A record
// with an unreadable answer is dropped and its error line added to `errors`; an unfinished
// record at the end is dropped silently.
std::vector<Question> ParseQuestionText(std::string_view text, std::vector<std::string>* errors);

}  // namespace game::ClosestAnswer

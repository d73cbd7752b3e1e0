/*
 * Turns a bundle's text into questions. The text is cut into line views, blank lines between
 * records are skipped, and each record takes three lines by position plus the non-blank ones after
 * them as its fact. The answer line alone decides whether a complete record is kept. The views
 * point into the caller's text and are not used after the call.
 */
#include "games/closest_answer/question_text.h"

#include <charconv>
#include <cmath>

#include "engine/text.h"

namespace game::ClosestAnswer {

namespace {

bool IsAsciiSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text cut at LF, CR LF and lone CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A final line end adds no empty line: "a\n" gives one line and "a\n\n" two.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::optional<float> ParseAnswerNumber(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  std::string_view s = text.substr(begin, end - begin);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t numberStart = i;
  int digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass but "." does not; this
  // also stops "inf" and "nan", which from_chars would read.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int exponentDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // from_chars takes no leading "+" and reads the sign itself.
  std::string_view number = s.substr(numberStart);
  float value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                   std::chars_format::general);
  if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return negative ? -value : value;
}

std::vector<Question> ParseQuestionText(std::string_view text, std::vector<std::string>* errors) {
  const std::vector<std::string_view> lines = SplitLines(text);
  auto blank = [&](size_t i) { return engine::text::IsNullOrWhiteSpace(lines[i]); };
  std::vector<Question> questions;
  size_t i = 0;
  while (true) {
    while (i < lines.size() && blank(i)) ++i;
    // With "Q\n5\n" only two lines are left and the record goes; "Q\n5\n\n" has a third, blank one
    // and gives a question with no unit.
    if (i + 3 > lines.size()) break;  // no record, or one without its first three lines
    std::string question = engine::text::Trim(lines[i]);
    std::string answer = engine::text::Trim(lines[i + 1]);
    std::string unit = engine::text::Trim(lines[i + 2]);
    i += 3;
    std::string fact;
    for (; i < lines.size() && !blank(i); ++i) {
      if (!fact.empty()) fact += ' ';
      fact += engine::text::Trim(lines[i]);
    }
    std::optional<float> value = ParseAnswerNumber(answer);
    if (!value) {
      if (errors)
        errors->push_back("Geçersiz sayı değeri: \"" + answer + "\" (Soru: " + question + ")");
      // `i` is already past this record, so the loop goes on with the next.
      continue;
    }
    questions.emplace_back(std::move(question), *value, std::move(unit), std::move(fact));
  }
  return questions;
}

}  // namespace game::ClosestAnswer

/*
 * Keeps the typed text and a submitted flag; keys are checked against the limits before the text
 * changes, and a successful submit locks them until the reset.
 */
#include "games/closest_answer/numpad_input.h"

#include "games/closest_answer/question_text.h"

namespace game::ClosestAnswer {

bool NumpadInput::PressDigit(int digit) {
  if (submitted_ || digit < 0 || digit > 9) return false;
  const size_t dot = text_.find('.');
  // "12.34" already has 5 - 2 - 1 = 2 decimals, so another digit is refused.
  if (dot != std::string::npos && text_.size() - dot - 1 >= MaxDecimalPlaces) return false;
  if (text_.size() >= MaxDigits) return false;
  if (text_ == "0" && digit == 0) return false;
  // A lone zero is replaced: "0" followed by 7 gives "7".
  if (text_ == "0") text_.clear();
  text_ += static_cast<char>('0' + digit);
  return true;
}

bool NumpadInput::PressDot() {
  if (submitted_ || text_.find('.') != std::string::npos) return false;
  if (text_.empty()) text_.push_back('0');
  text_ += '.';
  return true;
}

bool NumpadInput::PressBackspace() {
  if (submitted_) return false;
  if (!text_.empty()) text_.pop_back();
  return true;
}

bool NumpadInput::CanSubmit() const {
  return !text_.empty() && text_ != "." && text_ != "0.";
}

std::optional<float> NumpadInput::Submit() {
  if (submitted_ || !CanSubmit()) return std::nullopt;
  std::optional<float> value = ParseAnswerNumber(text_);
  // A text that does not parse leaves the input unlocked, so it can still be edited.
  if (!value) return std::nullopt;
  submitted_ = true;
  return value;
}

void NumpadInput::Reset() {
  text_.clear();
  submitted_ = false;
}

}  // namespace game::ClosestAnswer

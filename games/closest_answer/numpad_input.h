#pragma once

#include <optional>
#include <string>

namespace game::ClosestAnswer {

// The text typed on the quiz's keypad, under its key rules: digits and at most one ".", at
// most 10 characters by digit keys, at most 2 digits after the point, no second leading zero.
// Once submitted every key is refused until the next reset.
class NumpadInput {
 public:
  static constexpr size_t MaxDigits = 10;
  static constexpr size_t MaxDecimalPlaces = 2;

  const std::string& Text() const { return text_; }
  bool IsSubmitted() const { return submitted_; }

  // Each returns whether the key was taken (a taken key plays the key feedback).
  bool PressDigit(int digit);
  bool PressDot();
  // Taken whenever not submitted, even on an empty text.
  bool PressBackspace();

  // The text may be sent: not empty and neither "." nor "0.".
  bool CanSubmit() const;
  // The value to send, marking the input submitted; none when it may not be sent.
  std::optional<float> Submit();
  void Reset();

 private:
  std::string text_;
  bool submitted_ = false;
};

}  // namespace game::ClosestAnswer

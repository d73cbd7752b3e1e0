#pragma once

#include <cstdint>
#include <optional>

namespace game::ClosestAnswer {

// The phases of one level of the quiz, as the host advances them.
enum class InLevelState : int32_t {
  LevelStart = 0,
  QuestionDisplay = 1,
  Answering = 2,
  ResultDisplay = 3,
  NextQuestion = 4,
  LevelEnd = 5,
};

// The state a number names, or none outside 0..5.
inline std::optional<InLevelState> InLevelStateOf(int32_t value) {
  if (value < 0 || value > static_cast<int32_t>(InLevelState::LevelEnd)) return std::nullopt;
  return static_cast<InLevelState>(value);
}

inline bool IsKnownState(InLevelState state) {
  return InLevelStateOf(static_cast<int32_t>(state)).has_value();
}

const char* InLevelStateName(InLevelState state);

}  // namespace game::ClosestAnswer

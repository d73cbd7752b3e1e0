/*
 * Gives names to level states and checks raw integers before they are treated as one.
 */
#include "games/draw_it/draw_it_types.h"

namespace game::DrawIt {

const char* StateName(DrawItInLevelState state) {
  switch (state) {
    case DrawItInLevelState::LevelStart:
      return "LevelStart";
    case DrawItInLevelState::PromptDisplay:
      return "PromptDisplay";
    case DrawItInLevelState::Drawing:
      return "Drawing";
    case DrawItInLevelState::Evaluating:
      return "Evaluating";
    case DrawItInLevelState::ResultDisplay:
      return "ResultDisplay";
    case DrawItInLevelState::NextPrompt:
      return "NextPrompt";
    case DrawItInLevelState::LevelEnd:
      return "LevelEnd";
  }
  // Reached only by a value outside the enumeration, such as an unchecked cast.
  return "Unknown";
}

// Relies on values without gaps and LevelEnd being last: 6 passes, -1 and 7 don't.
bool IsValidState(int32_t value) {
  return value >= 0 && value <= static_cast<int32_t>(DrawItInLevelState::LevelEnd);
}

}  // namespace game::DrawIt

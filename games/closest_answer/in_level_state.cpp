/*
 * Gives the quiz's phases readable names.
 */
#include "games/closest_answer/in_level_state.h"

namespace game::ClosestAnswer {

const char* InLevelStateName(InLevelState state) {
  switch (state) {
    case InLevelState::LevelStart:
      return "LevelStart";
    case InLevelState::QuestionDisplay:
      return "QuestionDisplay";
    case InLevelState::Answering:
      return "Answering";
    case InLevelState::ResultDisplay:
      return "ResultDisplay";
    case InLevelState::NextQuestion:
      return "NextQuestion";
    case InLevelState::LevelEnd:
      return "LevelEnd";
  }
  // Reached by a number cast to the enum that is none of the phases; leaving out a default case
  // lets compilers warn when a new phase is not handled.
  return "Unknown";
}

}  // namespace game::ClosestAnswer

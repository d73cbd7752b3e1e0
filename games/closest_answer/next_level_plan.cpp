/*
 * Compares the next level's index with two level counts to choose between loading it and opening
 * the popup.
 */
#include "games/closest_answer/next_level_plan.h"

namespace game::ClosestAnswer {

NextLevelPlan PlanNextLevel(int selectedLevel, int bundleCount, int catalogueLevels) {
  const int next = selectedLevel + 1;
  // With 10 bundles and 5 offered levels, finishing level 4 opens the popup on level 5, and
  // finishing level 9 opens it on level 0.
  if (next >= bundleCount) return {NextLevelPlan::Action::OpenPopUp, 0};
  const bool showLevelSelection = selectedLevel + 1 >= catalogueLevels;
  if (showLevelSelection) return {NextLevelPlan::Action::OpenPopUp, next};
  return {NextLevelPlan::Action::LoadLevel, next};
}

}  // namespace game::ClosestAnswer

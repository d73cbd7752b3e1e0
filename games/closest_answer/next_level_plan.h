#pragma once

namespace game::ClosestAnswer {

// What the host's Continue does after a level.
struct NextLevelPlan {
  enum class Action {
    // Play `level` of the same theme at once.
    LoadLevel,
    // Open the settings popup (with the next theme selected) and `level` marked selected.
    OpenPopUp,
  };
  Action action = Action::OpenPopUp;
  int level = 0;

  bool operator==(const NextLevelPlan&) const = default;
};

// After level `selectedLevel` of a theme with `bundleCount` bundles, of which the settings
// popup offers `catalogueLevels`: the next level when both have it; the popup with the next
// level selected when only the bundles have it; the popup with level 0 when the bundles end.
NextLevelPlan PlanNextLevel(int selectedLevel, int bundleCount, int catalogueLevels);

}  // namespace game::ClosestAnswer

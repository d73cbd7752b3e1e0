#pragma once

// Level progress shared by the games with themes and levels: where the host goes after a level,
// and the stored progress of the selected theme.

#include <string>

namespace engine {
class App;
}

namespace game {

class GameData;

// What the host does once a level is over.
struct AfterLevelStep {
  enum class Kind {
    // Play `selectedLevel` of the same theme at once.
    NextLevel,
    // Open the settings popup with `selectedLevel` selected (the catalogue offers no more).
    PopUpAtLevelSelection,
    // The content has no more levels: open the settings popup at level 0.
    PopUpAtEnd,
  };
  Kind kind = Kind::NextLevel;
  int selectedLevel = 0;

  bool operator==(const AfterLevelStep&) const = default;
};

// After `level` of a theme whose content has `contentLevels` levels, of which the settings popup
// offers `catalogueLevels`.
AfterLevelStep NextStepAfterLevel(int level, int contentLevels, int catalogueLevels);

// The preference key of a game's progress in one theme.
std::string ThemeProgressKey(const GameData& game, int themeIndex);

// Stores `progress` (the first level not completed yet) for the lobby's selected game and
// theme, only when it is higher than what is stored.
void SaveLevelProgress(engine::App& app, int progress);

}  // namespace game

#pragma once

#include <cstdint>

namespace game {

// Life of the game-settings popup.
enum class LevelSelectionEvent : int32_t {
  Opened = 0,
  SelectionMade = 1,
  JustClosed = 2,
  ClosedWithoutSelection = 3,
};

}  // namespace game

#pragma once

#include <optional>
#include <string>

#include "engine/component.h"

namespace engine {
class TextLabel;
}

namespace game {

// The in-game timer label: minutes and seconds left, or "--:--".
class GameTimerManager : public engine::Component {
 public:
  engine::TextLabel* timerText = nullptr;

  // Whole seconds, rounded up, after raising negatives to 0; none shows "--:--".
  void UpdateTimer(std::optional<float> secondsLeft);

  // The text UpdateTimer writes.
  static std::string FormatTimer(std::optional<float> secondsLeft);
};

}  // namespace game

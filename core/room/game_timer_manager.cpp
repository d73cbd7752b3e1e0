/*
 * Turns the seconds left into label text; the formatting is static, so it works without a label.
 */
#include "core/room/game_timer_manager.h"

#include <cmath>

#include "engine/text.h"
#include "engine/text_label.h"

namespace game {

std::string GameTimerManager::FormatTimer(std::optional<float> secondsLeft) {
  if (!secondsLeft) return "--:--";
  float value = *secondsLeft;
  if (!(value > 0.0f)) value = 0.0f;  // negatives and NaN
  double rounded = std::ceil(static_cast<double>(value));
  constexpr double kMax = 2147483647.0;
  // Capped before the cast, because int cannot hold a larger value. 61.2 rounds up to 62 and shows
  // "1:02".
  int s = static_cast<int>(rounded > kMax ? kMax : rounded);
  return engine::text::Format("{0}:{1:00}", s / 60, s % 60);
}

void GameTimerManager::UpdateTimer(std::optional<float> secondsLeft) {
  if (!timerText) return;
  timerText->text = FormatTimer(secondsLeft);
}

}  // namespace game

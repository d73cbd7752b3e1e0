/*
 * Makes up a bot's numeric guess by random draws around the true value, then rounds it.
 */
#include "games/closest_answer/near_answer.h"

#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "engine/text.h"

namespace game::ClosestAnswer {

float GenerateNearAnswer(float correct, engine::Random& random, const NearAnswerRanges& ranges) {
  const float r = random.Range(ranges.relativeErrorRange.x, ranges.relativeErrorRange.y);
  const float j = random.Range(ranges.absoluteJitterRange.x, ranges.absoluteJitterRange.y);
  const float s = random.Range(0.0f, 1.0f);
  // The floor of 1 keeps r in play when the truth is near 0. With correct 50, r 0.2 and j 3 the
  // offset is 13: the guess is 63, or 37 when s is below 0.5.
  float offset = std::max(std::fabs(correct), 1.0f) * r + j;
  if (s < 0.5f) offset = -offset;
  float a = correct + offset;
  if (a < 0) a = 0;
  return engine::text::RoundHalfEvenF(a * 10) / 10;
}

float BotAnswer(float correct, engine::Random& random, const NearAnswerRanges& ranges) {
  return engine::text::RoundHalfEvenF(GenerateNearAnswer(correct, random, ranges));
}

}  // namespace game::ClosestAnswer

#pragma once

#include <glm/glm.hpp>

namespace engine {
class Random;
}

namespace game::ClosestAnswer {

// How far a bot strays from the truth.
struct NearAnswerRanges {
  glm::vec2 relativeErrorRange{-1, 1};
  glm::vec2 absoluteJitterRange{1, 6};
};

// A bot's guess near `correct`: draws r (relative error), j (jitter) and s (side) in that
// order; offset = max(|c|, 1) * r + j, negated when s < 0.5; c + offset, at least 0, rounded
// to one decimal place (halves to even).
float GenerateNearAnswer(float correct, engine::Random& random, const NearAnswerRanges& ranges);

// The answer a bot sends: the near answer rounded to a whole number (halves to even).
float BotAnswer(float correct, engine::Random& random, const NearAnswerRanges& ranges);

}  // namespace game::ClosestAnswer

#pragma once

#include <cstdint>
#include <vector>

#include "net/player_ref.h"

namespace game::ClosestAnswer {

// One seat's answer to a question, with the number of its arrival at the host.
struct SubmittedAnswer {
  net::PlayerRef player;
  float answer = -1;
  // Lower arrived first; INT32_MAX when unknown.
  int32_t arrival = INT32_MAX;
};

// One seat's result: its rank (1 is the closest; -1 no answer) and the points it earns.
struct AnswerResult {
  net::PlayerRef player;
  float answer = -1;
  int rank = -1;
  int points = 0;
};

// Points by rank: only the closest answer earns a point.
int PointsForRank(int rank);

// The results of a question, in the order the host sends them: the answers of 0 or more by
// their distance from `correct` (closer first, then earlier arrival, then lower player id),
// ranked 1, 2, ...; then every negative (missing) answer with rank -1, in the given order.
std::vector<AnswerResult> RankAnswers(const std::vector<SubmittedAnswer>& answers, float correct);

// An answer the host accepts: a finite number of 0 or more.
bool IsAcceptableAnswer(float value);

}  // namespace game::ClosestAnswer

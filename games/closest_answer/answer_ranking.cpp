/*
 * Turns a question's answers into ranked results with points. Answers of 0 or more are filtered
 * out, sorted by a combined key and ranked by position; the rest follow unranked. The functions
 * keep no state between calls.
 */
#include "games/closest_answer/answer_ranking.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace game::ClosestAnswer {

namespace {

constexpr int kPointsTable[] = {1, 0, 0, 0, 0};
constexpr int kPointsEntries = static_cast<int>(sizeof kPointsTable / sizeof kPointsTable[0]);

}  // namespace

// Ranks past the table use its last entry: rank 7 reads index 4. A rank below 1, such as the -1 of
// a missing answer, earns 0.
int PointsForRank(int rank) {
  if (rank < 1) return 0;
  return kPointsTable[std::min(rank - 1, kPointsEntries - 1)];
}

bool IsAcceptableAnswer(float value) {
  return std::isfinite(value) && value >= 0;
}

std::vector<AnswerResult> RankAnswers(const std::vector<SubmittedAnswer>& answers, float correct) {
  std::vector<SubmittedAnswer> answered;
  for (const SubmittedAnswer& a : answers)
    if (a.answer >= 0) answered.push_back(a);
  auto key = [correct](const SubmittedAnswer& a) {
    // A non-finite distance (an answer the host should never have taken) sorts last.
    float distance = std::fabs(a.answer - correct);
    // A NaN in the key would break the ordering that the sort relies on.
    if (!std::isfinite(distance)) distance = INFINITY;
    return std::make_tuple(distance, a.arrival, a.player.PlayerId());
  };
  std::stable_sort(
      answered.begin(), answered.end(),
      [&](const SubmittedAnswer& a, const SubmittedAnswer& b) { return key(a) < key(b); });
  std::vector<AnswerResult> results;
  results.reserve(answers.size());
  for (size_t k = 0; k < answered.size(); ++k) {
    const int rank = static_cast<int>(k) + 1;
    results.push_back({answered[k].player, answered[k].answer, rank, PointsForRank(rank)});
  }
  // The negated test also catches NaN, which the first loop skipped, so each entry yields exactly
  // one result.
  for (const SubmittedAnswer& a : answers)
    if (!(a.answer >= 0)) results.push_back({a.player, -1, -1, 0});
  return results;
}

}  // namespace game::ClosestAnswer

/*
 * Runs a live ranking: ConfigLeaderBoard makes the rows, SetScores and SetFinished feed in
 * results, and Update sorts and moves the rows frame by frame during the Game phase.
 * inGameUserData and userScores stay aligned by record index, while sortingList holds the same
 * rows in display order and is the only one of the three to be reordered. A row finds its record
 * again through userIndex, so that index must stay as it was assigned.
 */
#include "ui/hud/leader_board.h"

#include <algorithm>

#include "core/app/game_manager.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/hud/score_format.h"
#include "ui/lobby/player_picture_ui.h"

namespace game {

namespace {

constexpr size_t kVisibleRows = 4;
constexpr float kFollow = 0.1f;

void SetActive(engine::SceneObject* object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

std::string ScoreText(ScoreType type, float score, const std::string& current) {
  switch (type) {
    case ScoreType::Meter:
      return MeterText(score);
    case ScoreType::Integer:
      return WholeNumberText(score);
    case ScoreType::Percent:
      return PercentText(score);
    case ScoreType::NoScore:
      break;
  }
  // Reached for NoScore and for values outside the enum, so the label keeps what it had.
  return current;
}

// --- Row

void LeaderBoard_Score::UpdateScore(int newRank) {
  if (newRank != rank) {
    rank = newRank;
    // A rank outside the size table is still stored but leaves the row's size alone.
    if (rank >= 0 && rank < static_cast<int>(sizes.size()) && rect) {
      // Ends the previous resize first, so that two quick rank changes don't pull the size towards
      // different targets.
      sizeTween_.Kill();
      sizeTween_ = engine::ui::TweenSizeDelta(*rect, sizes[static_cast<size_t>(rank)], 0.1f);
    }
  }
  // Runs even when the rank is unchanged, so exactly the mark matching the rank is on, and none
  // for -1.
  for (size_t i = 0; i < rankObjects.size(); ++i)
    SetActive(rankObjects[i], static_cast<int>(i) == rank);
  if (scoreText) scoreText->text = ScoreText(currentScoreType, score, scoreText->text);
}

void LeaderBoard_Score::SetFinished(int finishOrder) {
  if (scoreText) scoreText->GetObject().SetActive(false);
  if (finishOrderText) {
    finishOrderText->GetObject().SetActive(true);
    finishOrderText->text = Ordinal(finishOrder + 1);
  }
  // Only the first three places have a medal background. Later ones, such as finishOrder 3, keep
  // the default background and show just the place text.
  if (finishOrder < 0 || finishOrder > 2) return;
  const auto place = static_cast<size_t>(finishOrder);
  SetActive(defaultBgObject, false);
  if (place < finishedBgObjectsByOrder.size() && finishedBgObjectsByOrder[place]) {
    engine::SceneObject& bg = *finishedBgObjectsByOrder[place];
    bg.SetActive(true);
    if (auto* bgRect = bg.GetComponent<engine::ui::RectTransform>()) {
      // Starts from zero width so that the medal background unrolls sideways over the row.
      bg.GetTransform().localScale.x = 0;
      engine::ui::TweenScaleX(*bgRect, 1, 1).SetEase(engine::Ease::OutBack);
    }
  }
  if (place < rankObjects.size() && rankObjects[place])
    if (auto* rankRect = rankObjects[place]->GetComponent<engine::ui::RectTransform>())
      engine::ui::TweenPunchScale(*rankRect, glm::vec3(0.4f), 0.65f, 7, 0);
}

// --- Board

void LeaderBoardManager::ConfigLeaderBoard(const std::vector<InGameUserDataContainer*>& records) {
  for (LeaderBoard_Score* row : userScores)
    if (row) GetApp().Destroy(row->GetObject());
  // Sized up front with nulls, so a skipped record leaves a gap instead of shifting the indices of
  // those after it.
  inGameUserData.assign(records.size(), nullptr);
  userScores.assign(records.size(), nullptr);
  sortingList.clear();
  for (size_t i = 0; i < records.size(); ++i) {
    InGameUserDataContainer* record = records[i];
    inGameUserData[i] = record;
    if (!rowTemplate || !record) continue;
    LeaderBoard_Score& row = rowTemplate(GetObject());
    sortingList.push_back(&row);
    userScores[i] = &row;
    row.userIndex = static_cast<int>(i);
    // Copied when the row is made, so currentScoreType has to be set before the board is
    // configured.
    row.currentScoreType = currentScoreType;
    if (row.playerPic) row.playerPic->ConfigCard(record->avatarIndex, record->isAi, false, 0);
    if (row.nameText) row.nameText->text = record->nickName;
  }
  isLeaderBoardReady = true;
}

void LeaderBoardManager::SetScores(const std::vector<float>& scores) {
  // Scores are matched by position, so a list of another length can't be assigned reliably. An
  // empty board ignores it without a warning.
  if (scores.size() != userScores.size()) {
    if (!userScores.empty())
      engine::LogWarning("LeaderBoardManager: " + std::to_string(scores.size()) + " scores for " +
                         std::to_string(userScores.size()) + " rows");
    return;
  }
  for (size_t i = 0; i < userScores.size(); ++i)
    if (userScores[i]) userScores[i]->score = scores[i];
}

void LeaderBoardManager::SetScores() {
  for (size_t i = 0; i < userScores.size(); ++i)
    if (userScores[i] && inGameUserData[i]) userScores[i]->score = inGameUserData[i]->score;
}

void LeaderBoardManager::SetFinished(int index, int finishOrder) {
  if (index < 0 || index >= static_cast<int>(inGameUserData.size())) {
    engine::LogWarning("LeaderBoardManager: no record " + std::to_string(index));
    return;
  }
  const auto i = static_cast<size_t>(index);
  if (InGameUserDataContainer* record = inGameUserData[i]) {
    // Written to the shared record, because SortRows reads the finish from there; the row itself
    // changes only its looks.
    record->finishOrder = finishOrder;
    record->hasFinished = true;
  }
  if (userScores[i]) userScores[i]->SetFinished(finishOrder);
}

void LeaderBoardManager::SortRows(std::vector<LeaderBoard_Score*>& rows,
                                  const std::vector<InGameUserDataContainer*>& records) {
  auto record = [&](const LeaderBoard_Score* row) -> const InGameUserDataContainer* {
    // A negative index turns into a huge unsigned value here, which is harmless because the sign
    // is tested before the element is read.
    const auto i = static_cast<size_t>(row->userIndex);
    return row->userIndex >= 0 && i < records.size() ? records[i] : nullptr;
  };
  // Stable, so tied players don't swap places from frame to frame. Finishers in places 1 and 0
  // with runners at 30 and 50 come out as place 0, place 1, 50, 30.
  std::stable_sort(rows.begin(), rows.end(), [&](LeaderBoard_Score* a, LeaderBoard_Score* b) {
    const InGameUserDataContainer* ra = record(a);
    const InGameUserDataContainer* rb = record(b);
    // Rows without a record go last and count as equal to each other, which keeps the ordering
    // consistent as the sort requires.
    if (!ra || !rb) return ra && !rb;
    if (ra->hasFinished != rb->hasFinished) return ra->hasFinished;
    if (ra->hasFinished) return ra->finishOrder < rb->finishOrder;
    return ra->score > rb->score;
  });
}

void LeaderBoardManager::Update() {
  GameManager* phases = GameManager::I();
  if (!isLeaderBoardReady || !phases || phases->currentGamePhase != GamePhase::Game) return;
  SortRows(sortingList, inGameUserData);
  auto towards = [](glm::vec3 from, glm::vec3 to) { return from + (to - from) * kFollow; };
  for (size_t i = 0; i < sortingList.size(); ++i) {
    LeaderBoard_Score* row = sortingList[i];
    if (!row || !row->rect) continue;
    if (i < kVisibleRows && i < scoreTargetPositions.size() && scoreTargetPositions[i]) {
      // Twice a tenth of the way each frame while visible.
      const glm::vec3 slot = scoreTargetPositions[i]->LocalPosition();
      // Together with the second step below this covers 19 percent of the gap: a row 100 away is
      // at 90, then 81. The steps count frames, not time, so a higher frame rate moves rows
      // faster.
      row->rect->SetLocalPosition(towards(row->rect->LocalPosition(), slot));
      row->UpdateScore(static_cast<int>(i));
      // A row returning from the hidden group snaps to full size at once; only its position eases.
      row->GetObject().GetTransform().localScale = glm::vec3(1);
      row->rect->SetLocalPosition(towards(row->rect->LocalPosition(), slot));
      continue;
    }
    // Rows beyond the visible slots shrink by a tenth per frame and skip UpdateScore, so their
    // text and rank stay as they were until they return.
    auto& transform = row->GetObject().GetTransform();
    transform.localScale = towards(transform.localScale, glm::vec3(0));
    glm::vec3 p = row->rect->LocalPosition();
    // Without a wait marker the row's own x is the target, so it shrinks where it stands. The y
    // value is left alone in either case.
    const float waitX = scoreWaitPosition ? scoreWaitPosition->LocalPosition().x : p.x;
    p.x += (waitX - p.x) * kFollow;
    p.z += (0 - p.z) * kFollow;
    row->rect->SetLocalPosition(p);
  }
}

}  // namespace game

#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/tween.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class InGameUserDataContainer;
class PlayerPictureUI;

enum class ScoreType { NoScore = 0, Percent = 1, Integer = 2, Meter = 3 };

// The score text of a board row: "50.00%", "12", "12m"; NoScore keeps `current`.
std::string ScoreText(ScoreType type, float score, const std::string& current);

// One row of the live scoreboard.
class LeaderBoard_Score : public engine::Component {
 public:
  engine::ui::RectTransform* rect = nullptr;
  ScoreType currentScoreType = ScoreType::Integer;
  // One per display rank 0..3.
  std::vector<engine::SceneObject*> rankObjects;
  engine::ui::Text* scoreText = nullptr;
  engine::ui::Text* finishOrderText = nullptr;
  engine::ui::Text* nameText = nullptr;
  int userIndex = 0;
  float score = 0;
  // Backgrounds of finish places 0..2.
  std::vector<engine::SceneObject*> finishedBgObjectsByOrder;
  engine::SceneObject* defaultBgObject = nullptr;
  // Row size per display rank 0..3.
  std::array<glm::vec2, 4> sizes{glm::vec2(600, 110), glm::vec2(560, 100), glm::vec2(540, 96),
                                 glm::vec2(520, 92)};
  // -1 until first ranked.
  int rank = -1;
  PlayerPictureUI* playerPic = nullptr;

  void UpdateScore(int newRank);
  // Shows the finishing place instead of the score (0-based).
  void SetFinished(int finishOrder);

 private:
  engine::Tween sizeTween_;
};

// The live scoreboard of racing and scoring games: one row per record, re-sorted every frame in
// the Game phase (finished players first by finish order, then by score), the best four in the
// four slots and the others shrinking away to the wait marker.
class LeaderBoardManager : public engine::Component {
 public:
  std::vector<InGameUserDataContainer*> inGameUserData;
  std::vector<LeaderBoard_Score*> userScores;
  std::vector<LeaderBoard_Score*> sortingList;
  // The four visible slots, best first; siblings of the rows.
  std::vector<engine::ui::RectTransform*> scoreTargetPositions;
  engine::ui::RectTransform* scoreWaitPosition = nullptr;
  ScoreType currentScoreType = ScoreType::Integer;
  bool isLeaderBoardReady = false;
  // Makes a row under the given parent (the row template).
  std::function<LeaderBoard_Score&(engine::SceneObject& parent)> rowTemplate;

  void ConfigLeaderBoard(const std::vector<InGameUserDataContainer*>& records);
  // One score per row, in record order; other lengths change nothing.
  void SetScores(const std::vector<float>& scores);
  // Each row takes its record's score.
  void SetScores();
  // Marks record `index` finished in place `finishOrder` (0-based).
  void SetFinished(int index, int finishOrder);

  // Orders rows: finished before unfinished, finished by finish order, the rest by score
  // (highest first); equal keys keep their order.
  static void SortRows(std::vector<LeaderBoard_Score*>& rows,
                       const std::vector<InGameUserDataContainer*>& records);

 protected:
  void Update() override;
};

}  // namespace game

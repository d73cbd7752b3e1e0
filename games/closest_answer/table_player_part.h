#pragma once

#include <map>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/closest_answer/in_level_state.h"
#include "net/player_ref.h"

namespace engine {
class Transform;
}

namespace game::ClosestAnswer {

class GameLogic;
class PlayerWorldNumpadHandler;
class Trophy;

// One seat of the round table: where its character stands and walks to answer, its lectern
// and the rows its won trophies stand in.
class TablePlayerPart : public engine::Component {
 public:
  net::PlayerRef ownerPlayerRef;
  PlayerWorldNumpadHandler* playerWorldNumpadHandler = nullptr;
  engine::Transform* playerPos = nullptr;
  engine::Transform* playerAnswerPos = nullptr;
  engine::Transform* TrophyLandPoint = nullptr;
  GameLogic* _gameLogic = nullptr;
  int trophyCount = 0;
  static constexpr int kTrophiesPerRow = 5;

  // Follows `gameLogic` (once) for the seat of `playerRef`.
  void Init(net::PlayerRef playerRef, GameLogic* gameLogic);
  // "-1" is shown as "No\nAnswer", anything else grouped by thousands; the unit is not shown.
  void SetPlayerAnswerText(const std::string& answer, const std::string& unit,
                           bool isDisplayingAnswer);
  void MoveTrophyToPlayerArea(Trophy& trophy);
  // Where the seat's `k`-th trophy stands (world), and the yaw it faces before its random turn.
  static glm::vec3 TrophySlot(const glm::vec3& landPoint, int k, float* facingYaw = nullptr);

 protected:
  void OnDisable() override;

 private:
  void OnResultsReady(const std::map<net::PlayerRef, float>& answers, float correct);
  void OnInLevelStateChanged(InLevelState state);
  void OnAnswerSubmittedBy(net::PlayerRef player);
  void OnPlayerRankReveal(net::PlayerRef player, int rank);
  void Unsubscribe();

  int handles_[4] = {0, 0, 0, 0};
};

}  // namespace game::ClosestAnswer

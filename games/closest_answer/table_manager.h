#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "games/closest_answer/in_level_state.h"
#include "net/player_ref.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game::ClosestAnswer {

class GameLogic;
class TablePlayerPart;
class Trophy;

// The round table: its seats spread evenly for the number of players, the trophy that rises
// for each question and hops to the winner.
class TableManager : public engine::Component {
 public:
  // At least the room's eight seats, children of the table.
  std::vector<TablePlayerPart*> playerParts;
  // Makes a trophy under the given parent.
  std::function<Trophy&(engine::SceneObject& parent)> trophyTemplate;
  engine::Transform* TrophySpawnPoint = nullptr;
  engine::Transform* TrophyLandPoint = nullptr;
  Trophy* spawnedTrophy = nullptr;
  GameLogic* gameLogic = nullptr;
  // Seats in use, as last arranged.
  int seatCount = 0;

  void SpawnTable(const std::vector<net::PlayerRef>& players, GameLogic* logic);
  // Seat part i turned by 360 / n * i degrees.
  void ArrangeTable(int playerCount);
  engine::Transform* GetPlayerSpawnPosition(int playerIndex) const;
  // Seat `seat`'s turn about the table's middle, in degrees.
  float SeatYaw(int seat) const;
  TablePlayerPart* Part(int index) const;
  void SpawnTrophy();
  void MoveCurrentTrophyToPlayer(net::PlayerRef winnerRef);
  void ResetTable();

 protected:
  void OnDisable() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  void OnPlayerRankReveal(net::PlayerRef player, int rank);
  void Unsubscribe();

  int stateHandle_ = 0;
  int rankHandle_ = 0;
};

}  // namespace game::ClosestAnswer

#pragma once

#include <vector>

#include "engine/component.h"
#include "games/closest_answer/in_level_state.h"
#include "net/player_ref.h"

namespace engine {
class Transform;
}

namespace game::ClosestAnswer {

class CamController;
class GameLogic;
class GroundManager;
class TableManager;
class TablePlayerPart;
class Trophy;

// The quiz's stage: the table and the ground, set up once per game from the seat list and
// then driven by the round logic's events; its sounds.
class EnvironmentManager : public engine::Component {
 public:
  static EnvironmentManager* I();

  GroundManager* groundManager = nullptr;
  TableManager* tableManager = nullptr;
  CamController* cameraRig = nullptr;
  // Every trophy made since the level started.
  std::vector<Trophy*> spawnedTrophies;
  bool playedSplatSoundThisRound = false;
  GameLogic* gameLogic = nullptr;

  void InitializeEnvironment(const std::vector<net::PlayerRef>& players, GameLogic* logic);
  // The seat with the host's index `seat` belongs to `owner`: its table part and its slice.
  void AssignSeat(int seat, net::PlayerRef owner);
  // Turns the camera rig so that it looks over seat `seat` at the table.
  void FaceSeat(int seat);
  engine::Transform* GetPlayerSpawnPosition(int playerIndex) const;
  TablePlayerPart* TablePart(int seat) const;
  void PlaySplatSound();
  void PlayWinSound();
  void PlayGeyserSound();
  void ResetEnvironment();

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnDisable() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  int stateHandle_ = 0;
};

}  // namespace game::ClosestAnswer

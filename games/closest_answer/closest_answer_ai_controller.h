#pragma once

#include "engine/component.h"
#include "engine/routine.h"
#include "games/closest_answer/in_level_state.h"
#include "games/closest_answer/near_answer.h"

namespace game::ClosestAnswer {

class GameLogic;
class PlayerController;

// A bot's answers: some seconds into each answering phase it sends a whole number near the
// truth for its seat (from the host, where bots live).
class ClosestAnswerAiController : public engine::Component {
 public:
  PlayerController* playerController = nullptr;
  GameLogic* gameLogic = nullptr;
  NearAnswerRanges ranges;
  float minAnswerDelay = 3;
  float maxAnswerDelay = 8;

  void Init(PlayerController* controller, GameLogic* logic);

 protected:
  void OnDisable() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  engine::Routine SubmitAfterDelay();
  void StopSubmitting();

  engine::RoutineHandle _submitRoutine = 0;
  bool _isSubscribed = false;
  int handle_ = 0;
};

}  // namespace game::ClosestAnswer

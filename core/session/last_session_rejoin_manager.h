#pragma once

#include "core/app/game_phase.h"
#include "engine/component.h"

namespace game {

// Follows the app phase and does nothing in any phase: re-joining the last room is driven by
// the menu, which calls MatchMaker::TryJoinLastSession with the room it remembered.
class LastSessionReJoinManager : public engine::Component {
 public:
  static LastSessionReJoinManager* I();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnGamePhaseChange(GamePhase phase);
  int subscription_ = 0;
};

}  // namespace game

#pragma once

#include "engine/component.h"
#include "engine/routine.h"
#include "games/draw_it/draw_it_types.h"

namespace game::DrawIt {

// Whether this peer's player is played by the script (`partygame --bot-draw`); in the App's
// state before the game loads.
struct DrawItBotSettings {
  bool enabled = false;
};

// A scripted player on this peer: in each Drawing state it draws a few strokes through the same
// steps as a finger (one drag step a frame) and submits; in the reveal it presses Next once the
// HUD offers it.
class DrawItBot : public engine::Component {
 public:
  float pressDelay = 0.6f;
  int RoundsDrawn() const { return roundsDrawn_; }

 protected:
  void Update() override;

 private:
  engine::Routine DrawAndSubmit(int round);
  int drawnRound_ = -1;
  int roundsDrawn_ = 0;
  float resultWait_ = 0;
  engine::RoutineHandle drawing_ = 0;
};

}  // namespace game::DrawIt

#pragma once

#include "engine/component.h"

namespace engine {
class App;
}

namespace game::ZivuZazarave {

class GameLogic;

// The level designer's drawings over the running game, in debug builds only: the link of each
// portal pair and the reach of the local player's jump. Off until switched on (key G, or the
// `overlay` console command).
class DebugOverlay : public engine::Component {
 public:
  GameLogic* gameLogic = nullptr;

  static bool Available();
  static void SetShown(engine::App& app, bool shown);
  static bool IsShown(engine::App& app);
  // Lines drawn in the last frame.
  int LinesDrawn() const { return lines_; }

 protected:
  void Update() override;

 private:
  int lines_ = 0;
};

}  // namespace game::ZivuZazarave

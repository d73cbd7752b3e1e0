#pragma once

#include "engine/app.h"

namespace game {

// A bot plays the local player's seat (scripted and demo runs): games that have bots drive
// the local player's input from one.
struct AutoPlay {
  bool enabled = false;
  static AutoPlay& Of(engine::App& app) { return app.State<AutoPlay>(); }
};

}  // namespace game

/*
 * Packs the held state of three buttons into one NetworkButtons value, which Of writes and the
 * Held getters read back.
 */
#pragma once

#include "net/network_input.h"

namespace game::ZivuZazarave {

// The platformer's input structure: three buttons, sent every tick.
struct RodidOziroInputData {
  // The sending and the reading peer must agree on these positions, and no two may be equal.
  static constexpr int BUTTON_JUMP = 0;
  static constexpr int BUTTON_LEFT = 1;
  static constexpr int BUTTON_RIGHT = 2;

  net::NetworkButtons Buttons;

  bool JumpHeld() const { return Buttons.IsSet(BUTTON_JUMP); }
  bool LeftHeld() const { return Buttons.IsSet(BUTTON_LEFT); }
  bool RightHeld() const { return Buttons.IsSet(BUTTON_RIGHT); }

  static RodidOziroInputData Of(bool jump, bool left, bool right) {
    RodidOziroInputData d;
    d.Buttons.Set(BUTTON_JUMP, jump);
    d.Buttons.Set(BUTTON_LEFT, left);
    d.Buttons.Set(BUTTON_RIGHT, right);
    return d;
  }
};

}  // namespace game::ZivuZazarave

#pragma once

#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>

#include "net/network_input.h"

namespace game::Vadiduriz {

// The game's input structure: a move direction in world space (y = 0, length 0 to 1) and the
// two buttons.
struct VadidurizInputData {
  static constexpr int BUTTON_PLACE_BOMB = 0;
  static constexpr int BUTTON_REMOTE_EXPLODE = 1;

  glm::vec3 JoystickValue{0};
  net::NetworkButtons Buttons;

  bool PlaceBombHeld() const { return Buttons.IsSet(BUTTON_PLACE_BOMB); }
  bool RemoteExplodeHeld() const { return Buttons.IsSet(BUTTON_REMOTE_EXPLODE); }

  // What a peer sent, made safe to use: a finite direction on the ground of length at most 1,
  // and only the game's two buttons.
  VadidurizInputData Sanitised() const {
    VadidurizInputData s;
    glm::vec3 v(JoystickValue.x, 0, JoystickValue.z);
    if (!std::isfinite(v.x) || !std::isfinite(v.z)) v = glm::vec3(0);
    const float m = std::sqrt(v.x * v.x + v.z * v.z);
    if (m > 1) v /= m;
    s.JoystickValue = v;
    s.Buttons.Bits = Buttons.Bits & ((1u << BUTTON_PLACE_BOMB) | (1u << BUTTON_REMOTE_EXPLODE));
    return s;
  }
};
static_assert(sizeof(VadidurizInputData) == 16);

// What a character is doing, for its animation; Dead is final.
enum class PlayerState : int32_t { Stay = 0, Move = 1, PlaceBomb = 2, Dead = 3 };

}  // namespace game::Vadiduriz

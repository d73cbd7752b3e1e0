#pragma once

#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>

#include "net/network_input.h"

namespace game::PaintAndSeek {

// The hider's input for one tick (24 bytes).
struct PaintHideAndSeekInputData {
  static constexpr int BUTTON_JUMP = 0;
  static constexpr int BUTTON_FIRE = 1;

  net::NetworkButtons Buttons;
  // On the ground plane in world axes (x, z), turned by the camera's yaw; length at most 1.
  glm::vec2 MoveInput{0};
  glm::vec2 LookDelta{0};
  int32_t IsDescending = 0;

  bool JumpPressed() const { return Buttons.IsSet(BUTTON_JUMP); }
  bool FirePressed() const { return Buttons.IsSet(BUTTON_FIRE); }
};
static_assert(sizeof(PaintHideAndSeekInputData) == 24);

// The hunter's input for one tick (20 bytes).
struct PaintHideAndSeekHunterInputData {
  static constexpr int ButtonJump = 0;
  static constexpr int ButtonFire = 1;
  static constexpr int ButtonCrouch = 2;

  net::NetworkButtons Buttons;
  glm::vec2 MoveInput{0};
  float CameraYaw = 0;
  // The camera's pitch mapped to 0..1 between its limits.
  float CameraZRotation01 = 0.5f;

  bool JumpPressed() const { return Buttons.IsSet(ButtonJump); }
  bool FirePressed() const { return Buttons.IsSet(ButtonFire); }
  bool CrouchHeld() const { return Buttons.IsSet(ButtonCrouch); }
};
static_assert(sizeof(PaintHideAndSeekHunterInputData) == 20);

// A movement vector of length at most 1 (zero when it is 1e-5 or shorter after the cut, or
// not finite): what the host takes from any peer's input.
inline glm::vec2 ClampMove(glm::vec2 v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return glm::vec2(0);
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len > 1) return len > 1e-5f ? v / len : glm::vec2(0);
  return v;
}

}  // namespace game::PaintAndSeek

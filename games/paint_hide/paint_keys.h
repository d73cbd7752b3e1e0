#pragma once

#include <glm/glm.hpp>

#include "engine/input.h"

namespace game::PaintAndSeek {

// The keys that stand in for the touch controls on a desktop (see the README).
inline constexpr engine::Key kJumpKey = engine::Key::Space;
inline constexpr engine::Key kDescendKey = engine::Key::Q;
inline constexpr engine::Key kFireKey = engine::Key::F;
inline constexpr engine::Key kCrouchKey = engine::Key::C;

// W A S D or the arrow keys as a joystick (length at most 1).
inline glm::vec2 KeyboardMove(const engine::Input& in) {
  glm::vec2 v(0);
  if (in.GetKey(engine::Key::W) || in.GetKey(engine::Key::Up)) v.y += 1;
  if (in.GetKey(engine::Key::S) || in.GetKey(engine::Key::Down)) v.y -= 1;
  if (in.GetKey(engine::Key::D) || in.GetKey(engine::Key::Right)) v.x += 1;
  if (in.GetKey(engine::Key::A) || in.GetKey(engine::Key::Left)) v.x -= 1;
  const float len = glm::length(v);
  return len > 1 ? v / len : v;
}

}  // namespace game::PaintAndSeek

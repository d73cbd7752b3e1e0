/*
 * Offers ready-made tweens for a transform's position, rotation and scale, so callers need no
 * getters or setters of their own.
 */
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/transform.h"
#include "engine/tween.h"

namespace engine {

// Tweens of a transform on its App's manager. Their target is the transform, so they die
// with its object.
Tween TweenLocalMove(Transform& transform, const glm::vec3& to, float duration);
// The target is in world space; the other position tweens work in local space.
Tween TweenMove(Transform& transform, const glm::vec3& worldTo, float duration);
Tween TweenLocalRotate(Transform& transform, const glm::quat& to, float duration);
Tween TweenLocalScale(Transform& transform, const glm::vec3& to, float duration);
Tween TweenLocalScale(Transform& transform, float to, float duration);
// vibrato counts segments per second, with at least two in all; elasticity is clamped to 0..1.
Tween TweenPunchLocalPosition(Transform& transform, const glm::vec3& punch, float duration,
                              int vibrato = 10, float elasticity = 1);
Tween TweenPunchScale(Transform& transform, const glm::vec3& punch, float duration,
                      int vibrato = 10, float elasticity = 1);
// randomness is in degrees, clamped to 0..180.
Tween TweenShakeLocalPosition(Transform& transform, float duration, const glm::vec3& strength,
                              int vibrato = 10, float randomness = 90, bool fadeOut = true);
// numJumps below 1 counts as 1.
Tween TweenLocalJump(Transform& transform, const glm::vec3& to, float jumpPower, int numJumps,
                     float duration);

}  // namespace engine

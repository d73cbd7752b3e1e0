/*
 * Builds tweens for the fields of a Transform. Each function gives the App's TweenManager a getter
 * and a setter that hold the transform by reference, then makes the transform the tween's target.
 * The reference must stay valid for as long as the tween can run.
 */
#include "engine/tween_transform.h"

#include "engine/app.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

// Goes through the owning object to its App, so the transform needs an owner.
TweenManager& ManagerOf(Transform& t) {
  return t.Owner().GetApp().Tweens();
}

}  // namespace

Tween TweenLocalMove(Transform& t, const glm::vec3& to, float duration) {
  return ManagerOf(t)
      .To<glm::vec3>([&t] { return t.localPosition; }, [&t](glm::vec3 v) { t.localPosition = v; },
                     to, duration)
      .SetTarget(&t);
}

// Reads and writes through Position and SetPosition, not the localPosition field, so the
// interpolated values are world positions.
Tween TweenMove(Transform& t, const glm::vec3& worldTo, float duration) {
  return ManagerOf(t)
      .To<glm::vec3>([&t] { return t.Position(); }, [&t](glm::vec3 v) { t.SetPosition(v); },
                     worldTo, duration)
      .SetTarget(&t);
}

// Quaternions are blended with slerp, so the turn takes the shorter arc.
Tween TweenLocalRotate(Transform& t, const glm::quat& to, float duration) {
  return ManagerOf(t)
      .To<glm::quat>([&t] { return t.localRotation; }, [&t](glm::quat q) { t.localRotation = q; },
                     to, duration)
      .SetTarget(&t);
}

Tween TweenLocalScale(Transform& t, const glm::vec3& to, float duration) {
  return ManagerOf(t)
      .To<glm::vec3>([&t] { return t.localScale; }, [&t](glm::vec3 v) { t.localScale = v; }, to,
                     duration)
      .SetTarget(&t);
}

Tween TweenLocalScale(Transform& t, float to, float duration) {
  return TweenLocalScale(t, glm::vec3(to), duration);
}

// Each step writes the start position plus an offset, so other changes to localPosition during the
// punch are overwritten.
Tween TweenPunchLocalPosition(Transform& t, const glm::vec3& punch, float duration, int vibrato,
                              float elasticity) {
  return ManagerOf(t)
      .Punch<glm::vec3>([&t] { return t.localPosition; },
                        [&t](glm::vec3 v) { t.localPosition = v; }, punch, duration, vibrato,
                        elasticity)
      .SetTarget(&t);
}

Tween TweenPunchScale(Transform& t, const glm::vec3& punch, float duration, int vibrato,
                      float elasticity) {
  return ManagerOf(t)
      .Punch<glm::vec3>([&t] { return t.localScale; }, [&t](glm::vec3 v) { t.localScale = v; },
                        punch, duration, vibrato, elasticity)
      .SetTarget(&t);
}

// Here duration comes before strength, while the punch functions take the vector first.
Tween TweenShakeLocalPosition(Transform& t, float duration, const glm::vec3& strength, int vibrato,
                              float randomness, bool fadeOut) {
  return ManagerOf(t)
      .Shake<glm::vec3>([&t] { return t.localPosition; },
                        [&t](glm::vec3 v) { t.localPosition = v; }, duration, strength, vibrato,
                        randomness, fadeOut)
      .SetTarget(&t);
}

// The hop is added to y of localPosition, so it rises along the parent's y axis.
Tween TweenLocalJump(Transform& t, const glm::vec3& to, float jumpPower, int numJumps,
                     float duration) {
  return ManagerOf(t)
      .Jump<glm::vec3>([&t] { return t.localPosition; }, [&t](glm::vec3 v) { t.localPosition = v; },
                       to, jumpPower, numJumps, duration)
      .SetTarget(&t);
}

}  // namespace engine

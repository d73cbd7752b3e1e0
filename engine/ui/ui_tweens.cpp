/*
 * Builds tweens that animate one property of a UI component through a getter and a setter handed
 * to the App's tween manager. Most go through NodeTween, which wraps both in a liveness check; the
 * punch and shake tweens call the manager directly and do their own token check. Every tween gets
 * the node's scene object as its target, so that killing by target reaches them all. The closures
 * hold raw pointers, so a token test has to come before any dereference.
 */
#include "engine/ui/ui_tweens.h"

#include <cmath>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

namespace engine::ui {

namespace {

// A node's tween: guarded against the component going before the object.
template <class T, class Owner>
Tween NodeTween(Owner& owner, std::function<T(Owner&)> get, std::function<void(Owner&, T)> set,
                T to, float duration) {
  SceneObject* node = &owner.GetObject();
  // A weak token doesn't keep the component alive; it only tells the closures when the raw pointer
  // o has gone stale.
  std::weak_ptr<int> token = owner.Token();
  Owner* o = &owner;
  // The order matters: the token is tested first, because IsDestroyed may be called only while the
  // component's memory still exists. The second test covers a component that is marked destroyed
  // but not yet freed.
  auto alive = [token, o] { return !token.expired() && !o->IsDestroyed(); };
  // Once the owner is gone the getter answers with the end value and the setter does nothing, so a
  // late tick touches no freed memory.
  Tween t = owner.GetApp().Tweens().template To<T>(
      [o, get, alive, to]() { return alive() ? get(*o) : to; },
      [o, set, alive](T v) {
        if (alive()) set(*o, v);
      },
      to, duration);
  t.SetTarget(node);
  return t;
}

}  // namespace

Tween TweenAnchorPos(RectTransform& rect, glm::vec2 to, float duration) {
  return NodeTween<glm::vec2, RectTransform>(
      rect, [](RectTransform& r) { return r.AnchoredPosition(); },
      [](RectTransform& r, glm::vec2 v) { r.SetAnchoredPosition(v); }, to, duration);
}

Tween TweenAnchorPosX(RectTransform& rect, float to, float duration) {
  return NodeTween<float, RectTransform>(
      rect, [](RectTransform& r) { return r.AnchoredPosition().x; },
      [](RectTransform& r, float v) { r.SetAnchoredPositionX(v); }, to, duration);
}

Tween TweenAnchorPosY(RectTransform& rect, float to, float duration) {
  return NodeTween<float, RectTransform>(
      rect, [](RectTransform& r) { return r.AnchoredPosition().y; },
      [](RectTransform& r, float v) { r.SetAnchoredPositionY(v); }, to, duration);
}

Tween TweenSizeDelta(RectTransform& rect, glm::vec2 to, float duration) {
  return NodeTween<glm::vec2, RectTransform>(
      rect, [](RectTransform& r) { return r.sizeDelta; },
      [](RectTransform& r, glm::vec2 v) { r.sizeDelta = v; }, to, duration);
}

Tween TweenLocalPosition(RectTransform& rect, glm::vec3 to, float duration) {
  return NodeTween<glm::vec3, RectTransform>(
      rect, [](RectTransform& r) { return r.LocalPosition(); },
      [](RectTransform& r, glm::vec3 v) { r.SetLocalPosition(v); }, to, duration);
}

Tween TweenScale(RectTransform& rect, glm::vec3 to, float duration) {
  return NodeTween<glm::vec3, RectTransform>(
      rect, [](RectTransform& r) { return r.GetObject().GetTransform().localScale; },
      [](RectTransform& r, glm::vec3 v) { r.GetObject().GetTransform().localScale = v; }, to,
      duration);
}

// Spreads the number over all three axes, z included: 2 becomes (2, 2, 2).
Tween TweenScale(RectTransform& rect, float to, float duration) {
  return TweenScale(rect, glm::vec3(to), duration);
}

// Writes x alone and leaves y and z as they are, whereas TweenScale overwrites all three each time
// its setter runs.
Tween TweenScaleX(RectTransform& rect, float to, float duration) {
  return NodeTween<float, RectTransform>(
      rect, [](RectTransform& r) { return r.GetObject().GetTransform().localScale.x; },
      [](RectTransform& r, float v) { r.GetObject().GetTransform().localScale.x = v; }, to,
      duration);
}

// Takes the angle from the quaternion's z and w as 2 * atan2(z, w), which holds for a rotation
// about z alone. The result is brought into 0 to 360: at 90 degrees z and w are both about 0.707,
// giving 2 * 45 = 90, while at -90 z is negative, giving -90 and then 270.
float RotationZ(const RectTransform& rect) {
  const glm::quat& q = rect.GetObject().GetTransform().localRotation;
  float deg = glm::degrees(2.0f * std::atan2(q.z, q.w));
  deg = std::fmod(deg, 360.0f);
  if (deg < 0) deg += 360.0f;
  return deg;
}

// Replaces the whole rotation, so any tilt about x or y is lost.
void SetRotationZ(RectTransform& rect, float degrees) {
  rect.GetObject().GetTransform().localRotation =
      glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

// The start angle comes from RotationZ and so is never negative: a node set to -90 starts at 270,
// and a tween to 0 runs down through 180 instead of taking the short way.
Tween TweenRotationZ(RectTransform& rect, float degrees, float duration) {
  return NodeTween<float, RectTransform>(
      rect, [](RectTransform& r) { return RotationZ(r); },
      [](RectTransform& r, float v) { SetRotationZ(r, v); }, degrees, duration);
}

// The scale lives in the object's Transform, but the guard is the RectTransform's token. After
// that expires the getter answers a neutral scale of 1.
Tween TweenPunchScale(RectTransform& rect, glm::vec3 punch, float duration, int vibrato,
                      float elasticity) {
  Transform* t = &rect.GetObject().GetTransform();
  std::weak_ptr<int> token = rect.Token();
  Tween tw = rect.GetApp().Tweens().Punch<glm::vec3>(
      [t, token] { return token.expired() ? glm::vec3(1) : t->localScale; },
      [t, token](glm::vec3 v) {
        if (!token.expired()) t->localScale = v;
      },
      punch, duration, vibrato, elasticity);
  tw.SetTarget(&rect.GetObject());
  return tw;
}

Tween TweenPunchAnchorPos(RectTransform& rect, glm::vec2 punch, float duration, int vibrato,
                          float elasticity) {
  RectTransform* r = &rect;
  std::weak_ptr<int> token = rect.Token();
  Tween tw = rect.GetApp().Tweens().Punch<glm::vec2>(
      [r, token] { return token.expired() ? glm::vec2(0) : r->AnchoredPosition(); },
      [r, token](glm::vec2 v) {
        if (!token.expired()) r->SetAnchoredPosition(v);
      },
      punch, duration, vibrato, elasticity);
  tw.SetTarget(&rect.GetObject());
  return tw;
}

Tween TweenShakeAnchorPos(RectTransform& rect, float duration, glm::vec2 strength, int vibrato,
                          float randomness, bool fadeOut) {
  RectTransform* r = &rect;
  std::weak_ptr<int> token = rect.Token();
  Tween tw = rect.GetApp().Tweens().Shake<glm::vec2>(
      [r, token] { return token.expired() ? glm::vec2(0) : r->AnchoredPosition(); },
      [r, token](glm::vec2 v) {
        if (!token.expired()) r->SetAnchoredPosition(v);
      },
      duration, strength, vibrato, randomness, fadeOut);
  tw.SetTarget(&rect.GetObject());
  return tw;
}

Tween TweenColor(Graphic& graphic, glm::vec4 to, float duration) {
  return NodeTween<glm::vec4, Graphic>(
      graphic, [](Graphic& g) { return g.color; }, [](Graphic& g, glm::vec4 v) { g.color = v; }, to,
      duration);
}

// Only the alpha channel is written, while TweenColor on the same graphic writes all four, alpha
// included.
Tween TweenAlpha(Graphic& graphic, float to, float duration) {
  return NodeTween<float, Graphic>(
      graphic, [](Graphic& g) { return g.color.a; }, [](Graphic& g, float v) { g.color.a = v; }, to,
      duration);
}

Tween TweenAlpha(CanvasGroup& group, float to, float duration) {
  return NodeTween<float, CanvasGroup>(
      group, [](CanvasGroup& g) { return g.alpha; }, [](CanvasGroup& g, float v) { g.alpha = v; },
      to, duration);
}

Tween TweenValue(Slider& slider, float to, float duration) {
  return NodeTween<float, Slider>(
      slider, [](Slider& s) { return s.Value(); }, [](Slider& s, float v) { s.SetValue(v); }, to,
      duration);
}

}  // namespace engine::ui

/*
 * Small components that switch objects, particles and animators, set a frame-rate target or search
 * a hierarchy.
 */
#include "core/app/scene_helpers.h"

#include <cmath>

#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"

namespace game {

void ObjectDisabler::DisableThis() {
  GetObject().SetActive(false);
}

void AnimParticlePlayer::PlayParticle() {
  if (particle) particle->Play();
}

void AnimatorDisabler::DisableAnim() {
  if (anim) anim->SetEnabled(false);
}

void AnimatorDisabler::OnEnable() {
  if (anim) anim->SetEnabled(true);
}

void AnimatorDisabler::OnDisable() {
  // The animator can be destroyed before this component is disabled, so its state is tested before
  // it is touched.
  if (anim && !anim->IsDestroyed()) anim->SetEnabled(true);
}

void TestFPS::Awake() {
  GetApp().GetScreen().targetFrameRate = 60;
}

void NonZeroZChildFinder::FindChildrenWithNonZeroZ() {
  nonZeroZChildren.clear();
  engine::SceneObject& self = GetObject();
  self.VisitObjects(includeInactive, [&](engine::SceneObject& o) {
    if (&o == &self || o.IsDestroyed()) return;
    // Either sign counts: with epsilon 0.001, a z of -0.5 is listed and 0.0005 is not.
    if (std::abs(o.GetTransform().localPosition.z) > epsilon) nonZeroZChildren.push_back(&o);
  });
}

}  // namespace game

#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class Animator;
class ParticleSystem;
class SceneObject;
}  // namespace engine

namespace game {

// Deactivates its own object (called from animation events).
class ObjectDisabler : public engine::Component {
 public:
  void DisableThis();
};

// Plays a particle system (called from animation events).
class AnimParticlePlayer : public engine::Component {
 public:
  engine::ParticleSystem* particle = nullptr;
  void PlayParticle();
};

// Disables an animator on request; enabling or disabling this component turns it back on.
class AnimatorDisabler : public engine::Component {
 public:
  engine::Animator* anim = nullptr;
  void DisableAnim();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Sets the app's target frame rate to 60 when created.
class TestFPS : public engine::Component {
 protected:
  void Awake() override;
};

// An empty marker.
class CodeOnlyMarker : public engine::Component {};

// Lists the descendants whose local z position is not zero.
class NonZeroZChildFinder : public engine::Component {
 public:
  std::vector<engine::SceneObject*> nonZeroZChildren;
  bool includeInactive = true;
  float epsilon = 0.001f;

  void FindChildrenWithNonZeroZ();
};

// Editor-only markers, kept as plain records.
struct ColoredHeaderAttribute {
  std::string Text;
  std::string Color;
  ColoredHeaderAttribute(std::string text, std::string color)
      : Text(std::move(text)), Color(std::move(color)) {}
};

struct RunInEditorAttribute {};

}  // namespace game

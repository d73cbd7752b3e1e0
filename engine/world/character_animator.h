#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animator.h"
#include "engine/event.h"
#include "engine/world/humanoid.h"

namespace engine {

enum class AnimationClip { Idle, Run, Jump, Fall, Win, Lose, Throw, Dance };

// A pose of the humanoid skeleton: each bone's local rotation, and the hips' offset from rest.
struct HumanPose {
  std::array<glm::quat, kHumanBoneCount> rotations;
  glm::vec3 hipsOffset{0};
  HumanPose() { rotations.fill(glm::quat(1, 0, 0, 0)); }
};

// Procedural clips on the skeleton, driven by the parameters and triggers the games set. Each
// frame (after the updates) the first state rule that holds picks the looping clip (Idle when
// none does); a change cross-fades. A trigger named in `triggerClips` plays that clip once over
// the looping one. The run's cadence follows the speed parameter.
class CharacterAnimator : public Animator {
 public:
  CharacterAnimator();

  HumanoidSkeleton* skeleton = nullptr;

  struct StateRule {
    std::function<bool(const Animator&)> when;
    AnimationClip clip;
  };
  // Empty: the bools "Win", "Lose" and "Dance", then Run while "Speed" > 0.1, else Idle.
  std::vector<StateRule> states;
  std::map<std::string, AnimationClip> triggerClips;
  std::string speedParameter = "Speed";
  // The speed of a full stride.
  float fullSpeed = 5;
  float crossFade = 0.15f;
  // "Step" when a running foot lands, "Jump" when a jump starts.
  Event<const std::string&> onClipEvent;

  // An integer parameter picks the clip: value i plays clips[i] (others: Idle).
  void UseIntegerStates(const std::string& parameter, std::vector<AnimationClip> clips);

  AnimationClip State() const { return state_; }
  std::optional<AnimationClip> OneShot() const { return oneShot_; }
  // Seconds since the looping clip started.
  float StateTime() const { return stateTime_; }

  // The pose of a clip at `time` seconds; `speed01` is the run's speed over fullSpeed.
  static HumanPose Sample(AnimationClip clip, float time, float speed01);
  static float Duration(AnimationClip clip);  // one-shot length; 0 for looping clips

  // Advances by dt and poses the skeleton (LateUpdate calls it with the frame's delta).
  void Advance(float dt);

 protected:
  void LateUpdate() override;

 private:
  AnimationClip Pick() const;

  AnimationClip state_ = AnimationClip::Idle;
  AnimationClip previous_ = AnimationClip::Idle;
  float stateTime_ = 0;
  float previousTime_ = 0;
  float fade_ = 1;
  std::optional<AnimationClip> oneShot_;
  float oneShotTime_ = 0;
  float stridePhase_ = 0;
};

}  // namespace engine

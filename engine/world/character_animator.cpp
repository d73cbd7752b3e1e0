/*
 * Poses a humanoid skeleton from formulas instead of stored key frames. Each Advance takes the
 * pending triggers, picks the looping clip, moves the clocks on and fires the events, and then
 * samples and blends the poses: the old looping clip into the new one, and the one-shot on top.
 * Sample depends on nothing but its arguments, while the clocks, the fade and the stride phase
 * live in the animator. The bones are written last, as absolute local values, so nothing builds up
 * from frame to frame.
 */
#include "engine/world/character_animator.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/app.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

constexpr float kTau = glm::two_pi<float>();

// Turns about the bone's local x (positive swings a hanging limb backwards, tips the spine
// forwards), y and z (positive moves a hanging limb towards +x).
glm::quat Euler(float xDeg, float yDeg = 0, float zDeg = 0) {
  // The product applies z first, then x, then y, so a limb is spread sideways before it swings and
  // turns.
  return glm::angleAxis(glm::radians(yDeg), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(xDeg), glm::vec3(1, 0, 0)) *
         glm::angleAxis(glm::radians(zDeg), glm::vec3(0, 0, 1));
}

// Bone enum values double as indices into HumanPose::rotations and the skeleton's bones.
int Idx(HumanBone b) {
  return static_cast<int>(b);
}

// Strides per second at a speed fraction.
float Cadence(float speed01) {
  return 1.1f + 1.4f * speed01;
}

}  // namespace

CharacterAnimator::CharacterAnimator() {
  // Advance gets its triggers from TakeTriggers, so this mode is set before a game can fire one.
  queueTriggers_ = true;
}

void CharacterAnimator::UseIntegerStates(const std::string& parameter,
                                         std::vector<AnimationClip> clips) {
  // Replaces the rules set before. An empty `clips` leaves no rules, and Pick then goes back to
  // the named bools.
  states.clear();
  for (size_t i = 0; i < clips.size(); ++i) {
    const int value = static_cast<int>(i);
    // The name and value are captured by copy because the rules outlive this call.
    states.push_back(
        {[parameter, value](const Animator& a) { return a.GetInteger(parameter) == value; },
         clips[i]});
  }
}

float CharacterAnimator::Duration(AnimationClip clip) {
  switch (clip) {
    case AnimationClip::Throw:
      return 0.6f;
    case AnimationClip::Jump:
      return 0.5f;
    // A looping clip named in `triggerClips` has length 0, so it ends in the same Advance that
    // starts it.
    default:
      return 0;
  }
}

HumanPose CharacterAnimator::Sample(AnimationClip clip, float t, float speed01) {
  HumanPose p;
  auto& r = p.rotations;
  const float s = std::clamp(speed01, 0.0f, 1.0f);
  switch (clip) {
    case AnimationClip::Idle: {
      // One breath takes 3 s, while the head turns on a 5 s cycle, so the two drift apart and the
      // loop looks less regular.
      const float breathe = std::sin(kTau * t / 3.0f);
      r[Idx(HumanBone::Spine)] = Euler(2 * breathe);
      r[Idx(HumanBone::Head)] = Euler(-1.5f * breathe, 4 * std::sin(kTau * t / 5.0f));
      r[Idx(HumanBone::LeftArm)] = Euler(0, 0, -5 - 2 * breathe);
      r[Idx(HumanBone::RightArm)] = Euler(0, 0, 5 + 2 * breathe);
      p.hipsOffset.y = -0.005f * (1 + breathe);
      break;
    }
    case AnimationClip::Run: {
      // t counts strides: a full cycle is one step of each foot.
      const float phase = kTau * t;
      // The swing grows from 20 degrees at a standstill to 45 at full speed. Each arm moves
      // against the leg on its own side.
      const float swing = 20 + 25 * s;
      const float sw = std::sin(phase);
      r[Idx(HumanBone::LeftLeg)] = Euler(-swing * sw);
      r[Idx(HumanBone::RightLeg)] = Euler(swing * sw);
      r[Idx(HumanBone::LeftArm)] = Euler(swing * 0.9f * sw, 0, -8);
      r[Idx(HumanBone::RightArm)] = Euler(-swing * 0.9f * sw, 0, 8);
      r[Idx(HumanBone::Spine)] = Euler(4 + 10 * s, 6 * sw);
      // Cancels the spine's twist exactly and part of its lean, so the head keeps facing the way
      // of the run.
      r[Idx(HumanBone::Head)] = Euler(-3 - 6 * s, -6 * sw);
      // Highest when the legs pass each other (sine 0) and lowest at full stretch: at full speed
      // 0.06 against 0.025.
      p.hipsOffset.y = 0.025f + 0.035f * s * std::abs(std::cos(phase));
      break;
    }
    case AnimationClip::Jump: {
      // The pose is reached in 0.15 s and then held, so the clip also works as a looping state.
      const float k = std::clamp(t / 0.15f, 0.0f, 1.0f);
      r[Idx(HumanBone::LeftLeg)] = Euler(-35 * k);
      r[Idx(HumanBone::RightLeg)] = Euler(15 * k);
      r[Idx(HumanBone::LeftArm)] = Euler(-20 * k, 0, -60 * k);
      r[Idx(HumanBone::RightArm)] = Euler(-20 * k, 0, 60 * k);
      r[Idx(HumanBone::Spine)] = Euler(-6 * k);
      break;
    }
    case AnimationClip::Fall: {
      const float flail = std::sin(kTau * 1.8f * t);
      r[Idx(HumanBone::LeftArm)] = Euler(10 * flail, 0, -140 - 15 * flail);
      r[Idx(HumanBone::RightArm)] = Euler(-10 * flail, 0, 140 + 15 * flail);
      r[Idx(HumanBone::LeftLeg)] = Euler(-15 * flail, 0, -5);
      r[Idx(HumanBone::RightLeg)] = Euler(15 * flail, 0, 5);
      r[Idx(HumanBone::Spine)] = Euler(-5);
      r[Idx(HumanBone::Head)] = Euler(-10);
      break;
    }
    case AnimationClip::Win: {
      const float wave = std::sin(kTau * 2.0f * t);
      r[Idx(HumanBone::LeftArm)] = Euler(0, 0, -155 - 15 * wave);
      // The wave has the same sign as on the left arm, so both raised arms sway to the same side.
      r[Idx(HumanBone::RightArm)] = Euler(0, 0, 155 - 15 * wave);
      r[Idx(HumanBone::Head)] = Euler(-12, 0, 6 * wave);
      r[Idx(HumanBone::Spine)] = Euler(-4);
      p.hipsOffset.y = 0.15f * std::abs(std::sin(kTau * 0.75f * t));
      break;
    }
    case AnimationClip::Lose: {
      const float sway = std::sin(kTau * t / 2.5f);
      r[Idx(HumanBone::Spine)] = Euler(18 + 2 * sway);
      r[Idx(HumanBone::Head)] = Euler(28, 8 * sway);
      r[Idx(HumanBone::LeftArm)] = Euler(-12, 0, 3);
      r[Idx(HumanBone::RightArm)] = Euler(-12, 0, -3);
      p.hipsOffset.y = -0.04f;
      break;
    }
    case AnimationClip::Throw: {
      // Wind up over the shoulder, then throw forwards and down.
      const float up = std::clamp(t / 0.2f, 0.0f, 1.0f);
      const float down = std::clamp((t - 0.2f) / 0.2f, 0.0f, 1.0f);
      const float back = std::clamp((t - 0.45f) / 0.15f, 0.0f, 1.0f);
      // The arm is at -170 degrees at 0.2 s and at -40 at 0.4 s, holds until 0.45 s, and is back
      // at 0 at 0.6 s, the clip's Duration.
      const float arm = (-170 * up + 130 * down) * (1 - back);
      r[Idx(HumanBone::RightArm)] = Euler(arm, 0, 10 * (1 - back));
      r[Idx(HumanBone::Spine)] =
          Euler((-8 * up + 18 * down) * (1 - back), (-20 * up + 35 * down) * (1 - back));
      break;
    }
    case AnimationClip::Dance: {
      const float beat = std::sin(kTau * t);
      // Half a cycle later, so it is the negative of `beat`: when the left arm is up at 150
      // degrees, the right one is down at 30, and the legs lift in turn.
      const float beat2 = std::sin(kTau * t + glm::pi<float>());
      r[Idx(HumanBone::LeftArm)] = Euler(0, 0, -(90 + 60 * beat));
      r[Idx(HumanBone::RightArm)] = Euler(0, 0, 90 + 60 * beat2);
      r[Idx(HumanBone::Spine)] = Euler(0, 10 * beat, 8 * beat);
      r[Idx(HumanBone::Head)] = Euler(0, -15 * beat, -6 * beat);
      r[Idx(HumanBone::LeftLeg)] = Euler(-10 * std::max(beat, 0.0f), 0, -4);
      r[Idx(HumanBone::RightLeg)] = Euler(-10 * std::max(beat2, 0.0f), 0, 4);
      p.hipsOffset = {0.05f * beat, 0.04f * std::abs(beat), 0};
      break;
    }
  }
  return p;
}

// The order of the rules is their priority. Once there are rules the named bools are not read, and
// a rule without a condition is skipped.
AnimationClip CharacterAnimator::Pick() const {
  if (!states.empty()) {
    for (const StateRule& rule : states)
      if (rule.when && rule.when(*this)) return rule.clip;
    return AnimationClip::Idle;
  }
  if (GetBool("Win")) return AnimationClip::Win;
  if (GetBool("Lose")) return AnimationClip::Lose;
  if (GetBool("Dance")) return AnimationClip::Dance;
  if (GetFloat(speedParameter) > 0.1f) return AnimationClip::Run;
  return AnimationClip::Idle;
}

void CharacterAnimator::LateUpdate() {
  Advance(GetApp().GetTime().deltaTime);
}

void CharacterAnimator::Advance(float dt) {
  for (const std::string& trigger : TakeTriggers()) {
    auto it = triggerClips.find(trigger);
    if (it == triggerClips.end()) continue;
    // A new trigger replaces the one-shot that is playing and starts from the beginning.
    oneShot_ = it->second;
    oneShotTime_ = 0;
    if (it->second == AnimationClip::Jump) onClipEvent.Invoke("Jump");
  }
  const AnimationClip next = Pick();
  if (next != state_) {
    previous_ = state_;
    // The old clip keeps its own clock, so it goes on moving while it fades out. It has to be
    // saved before stateTime_ is reset.
    previousTime_ = stateTime_;
    state_ = next;
    stateTime_ = 0;
    fade_ = crossFade > 0 ? 0 : 1;
    if (next == AnimationClip::Jump) onClipEvent.Invoke("Jump");
  }
  stateTime_ += dt;
  previousTime_ += dt;
  // With crossFade 0.15 and frames of 1/60 s, each frame adds about 0.11, so the fade takes nine
  // frames or so.
  if (fade_ < 1) fade_ = std::min(1.0f, fade_ + dt / std::max(crossFade, 1e-4f));
  const float speed01 =
      fullSpeed > 0 ? std::clamp(std::abs(GetFloat(speedParameter)) / fullSpeed, 0.0f, 1.0f) : 1;
  if (state_ == AnimationClip::Run) {
    // A foot lands at every half stride.
    const float before = stridePhase_;
    // A speed of exactly 0 counts as full cadence, so a Run picked by a rule in a game that sets
    // no speed still moves its legs. Half speed gives 1.8 strides a second, or 3.6 steps.
    stridePhase_ += dt * Cadence(GetFloat(speedParameter) != 0 ? speed01 : 1);
    // Going from 0.49 to 0.51 strides takes the floor from 0 to 1 and fires a step. A long frame
    // that passes several half strides still fires one.
    if (std::floor(before * 2) != std::floor(stridePhase_ * 2)) onClipEvent.Invoke("Step");
  }
  if (oneShot_) {
    oneShotTime_ += dt;
    if (oneShotTime_ >= Duration(*oneShot_)) oneShot_.reset();
  }
  // Comes after the clocks and events, so those work without a skeleton too.
  if (!skeleton) return;

  auto sample = [&](AnimationClip c, float t) {
    // Run is sampled by strides, not seconds, so a change of speed alters the pace without a jump
    // in the pose. The phase stands still while Run fades out.
    return Sample(c, c == AnimationClip::Run ? stridePhase_ : t, speed01);
  };
  HumanPose pose = sample(state_, stateTime_);
  if (fade_ < 1) {
    HumanPose from = sample(previous_, previousTime_);
    for (int i = 0; i < kHumanBoneCount; ++i)
      pose.rotations[i] = glm::slerp(from.rotations[i], pose.rotations[i], fade_);
    pose.hipsOffset = glm::mix(from.hipsOffset, pose.hipsOffset, fade_);
  }
  if (oneShot_) {
    // Blends in and out over 0.1 s; the throw moves only the arm and the spine.
    const float d = Duration(*oneShot_);
    // For a 0.5 s jump the weight is 0.5 at 0.05 s, 1 from 0.1 to 0.4 s, and 0.5 again at 0.45 s.
    const float w = std::clamp(std::min(oneShotTime_, d - oneShotTime_) / 0.1f, 0.0f, 1.0f);
    HumanPose over = Sample(*oneShot_, oneShotTime_, speed01);
    for (int i = 0; i < kHumanBoneCount; ++i) {
      const bool upper = i == Idx(HumanBone::RightArm) || i == Idx(HumanBone::Spine);
      // Skipping the other bones lets the legs keep running during a throw.
      if (*oneShot_ == AnimationClip::Throw && !upper) continue;
      pose.rotations[i] = glm::slerp(pose.rotations[i], over.rotations[i], w);
    }
  }
  for (int i = 0; i < kHumanBoneCount; ++i) {
    Transform& bone = skeleton->Bone(i);
    bone.localRotation = pose.rotations[i];
    // Starts from the rest position every time; bone 0, the hips, is the one that takes the
    // offset.
    bone.localPosition = skeleton->RestPosition(i) + (i == 0 ? pose.hipsOffset : glm::vec3(0));
  }
}

}  // namespace engine

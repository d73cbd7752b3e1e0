/*
 * Keeps a transform in step with the replicated Pose and decides what is drawn between ticks. The
 * state authority packs its transform into Pose before a send; other peers move the root to each
 * received pose and queue it as a sample. Render then blends queued samples or, on the input
 * authority, fades out an offset. NetworkRigidbody holds the body kinematic on peers that only
 * follow.
 */
#include "net/network_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "net/network_runner.h"
#include "net/tick_clock.h"

namespace net {

namespace {
// Bounds the queue where Render does not trim it, such as on the input authority.
constexpr size_t kMaxSamples = 32;
// How fast an owner's drawn pose takes in a correction from the host (per second).
constexpr float kCorrectionRate = 15;
}  // namespace

void NetworkTransform::Teleport(const glm::vec3& position, const glm::quat& rotation) {
  engine::Transform& t = GetTransform();
  t.SetPosition(position);
  t.SetRotation(rotation);
  Pose = NetworkPose::Pack(position, rotation);
  // Wraps from 255 to 0; counts are only compared for equality, so a wrap still reads as a change.
  TeleportCount = static_cast<uint8_t>(TeleportCount.Get() + 1);
  samples_.clear();
  correction_ = glm::vec3(0);
  correctionRot_ = glm::quat(1, 0, 0, 0);
}

void NetworkTransform::Spawned() {
  if (HasStateAuthority()) {
    BeforeStateSend();
  } else {
    AfterStateApplied();
  }
}

void NetworkTransform::BeforeStateSend() {
  const engine::Transform& t = GetTransform();
  NetworkPose p = NetworkPose::Pack(t.Position(), t.Rotation());
  // Packed values are compared, so a move that packs to the same pose is no write.
  if (!(p == Pose.Get())) Pose = p;
}

void NetworkTransform::Place(engine::Transform& t, const glm::vec3& p, const glm::quat& q) {
  t.SetPosition(p);
  t.SetRotation(q);
}

void NetworkTransform::AfterStateApplied() {
  if (HasStateAuthority()) return;
  engine::Transform& root = GetTransform();
  const glm::vec3 p = Pose.Get().Position();
  const glm::quat q = Pose.Get().Rotation();
  // An owner keeps drawing where it was and eases the host's correction in.
  const bool owner = HasInputAuthority();
  // Must run before Place overwrites the root. With the root at x = 5 and a host pose of x = 4,
  // the offset grows by 1, so the drawn position stays at 5.
  if (owner && !samples_.empty() && samples_.back().teleport == TeleportCount.Get()) {
    correction_ += root.Position() - p;
    correctionRot_ = root.Rotation() * glm::inverse(q) * correctionRot_;
  }
  Place(root, p, q);
  const int32_t tick = Runner() ? Runner()->StateTick() : 0;
  // Keeps ticks strictly rising, so Render never divides by a zero tick gap.
  if (!samples_.empty() && tick <= samples_.back().tick) samples_.clear();
  samples_.push_back({tick, p, q, TeleportCount.Get()});
  while (samples_.size() > kMaxSamples) samples_.pop_front();
  if (Runner()) TickClock::Of(*Runner()).Observe(tick, GetApp().GetTime().unscaledTime);
  OnPoseApplied();
}

void NetworkTransform::Render() {
  if (HasStateAuthority() || !interpolate || samples_.empty() || !Runner()) return;
  engine::Transform& target = interpolationTarget ? *interpolationTarget : GetTransform();
  engine::Transform& root = GetTransform();
  const double now = GetApp().GetTime().unscaledTime;
  const float dt = lastRender_ < 0 ? 0.0f : static_cast<float>(now - lastRender_);
  lastRender_ = now;
  if (HasInputAuthority()) {
    // Exponential decay does not depend on frame rate: two 10 ms frames fade as much as one of 20
    // ms.
    const float keep = std::exp(-kCorrectionRate * dt);
    correction_ *= keep;
    correctionRot_ = glm::slerp(glm::quat(1, 0, 0, 0), correctionRot_, keep);
    // Without a separate target nothing is offset, as moving the root would distort the next
    // correction.
    if (interpolationTarget)
      Place(target, root.Position() + correction_, correctionRot_ * root.Rotation());
    return;
  }
  const double at = TickClock::Of(*Runner()).RenderTick(now);
  // The two samples around the drawn tick; older ones are no longer needed.
  while (samples_.size() > 2 && samples_[1].tick <= at) samples_.pop_front();
  const Sample* a = &samples_.front();
  const Sample* b = samples_.size() > 1 ? &samples_[1] : a;
  glm::vec3 p = a->position;
  glm::quat q = a->rotation;
  if (b != a && at > a->tick) {
    // Jumps to b as soon as the drawn tick passes a.
    if (b->teleport != a->teleport) {
      p = b->position;
      q = b->rotation;
    } else {
      // Between ticks 10 and 12, a drawn tick of 10.5 gives 0.25; beyond 12 the pose holds at b.
      const float t = static_cast<float>(
          std::clamp((at - a->tick) / static_cast<double>(b->tick - a->tick), 0.0, 1.0));
      p = glm::mix(a->position, b->position, t);
      q = glm::slerp(a->rotation, b->rotation, t);
    }
  }
  Place(target, p, q);
}

void NetworkRigidbody::Spawned() {
  body_ = GetObject().GetComponent<engine::Rigidbody>();
  if (body_ && !HasStateAuthority()) {
    wasKinematic_ = body_->isKinematic;
    body_->isKinematic = true;
  }
  // Runs last, so the body is already kinematic when the base class places it.
  NetworkTransform::Spawned();
}

void NetworkRigidbody::Despawned(NetworkRunner* runner, bool hasState) {
  if (body_ && !body_->IsDestroyed() && !HasStateAuthority()) body_->isKinematic = wasKinematic_;
  NetworkTransform::Despawned(runner, hasState);
}

}  // namespace net

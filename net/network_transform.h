#pragma once

#include <cstdint>
#include <deque>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "net/network_behaviour.h"
#include "net/network_pose.h"

namespace engine {
class Transform;
class Rigidbody;
}  // namespace engine

namespace net {

// Replicates its object's world pose: the host sends it at the end of each tick (only when it
// changed). A client places the object at the newest pose when each tick arrives, so tick code
// sees the host's state, and between ticks draws it (or `interpolationTarget`, a child holding
// the visuals) interpolated between the two host ticks around its tick clock. An object the
// client moves itself (its input authority) is drawn where it is, with the host's corrections
// eased in.
class NetworkTransform : public NetworkBehaviour {
 public:
  Networked<NetworkPose> Pose{this};
  // Bumped by Teleport: clients jump instead of gliding.
  Networked<uint8_t> TeleportCount{this};

  // The transform that shows the drawn pose; null: the object itself.
  engine::Transform* interpolationTarget = nullptr;
  bool interpolate = true;

  // Moves the object at once on this peer, with no glide on the others.
  void Teleport(const glm::vec3& position, const glm::quat& rotation);
  glm::vec3 NetworkedPosition() const { return Pose.Get().Position(); }
  glm::quat NetworkedRotation() const { return Pose.Get().Rotation(); }
  // Samples held for interpolation (clients).
  size_t BufferedSamples() const { return samples_.size(); }

  void Spawned() override;
  void BeforeStateSend() override;
  void AfterStateApplied() override;
  void Render() override;

 protected:
  virtual void OnPoseApplied() {}

 private:
  struct Sample {
    int32_t tick;
    glm::vec3 position;
    glm::quat rotation;
    uint8_t teleport;
  };
  void Place(engine::Transform& t, const glm::vec3& p, const glm::quat& q);
  std::deque<Sample> samples_;
  glm::vec3 correction_{0};
  glm::quat correctionRot_{1, 0, 0, 0};
  double lastRender_ = -1;
};

// A networked body: the host simulates it; on clients it is kinematic and follows the host's
// poses like any network transform.
class NetworkRigidbody : public NetworkTransform {
 public:
  void Spawned() override;
  void Despawned(NetworkRunner* runner, bool hasState) override;

 private:
  engine::Rigidbody* body_ = nullptr;
  bool wasKinematic_ = false;
};

}  // namespace net

#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "net/network_behaviour.h"

namespace net {

// Replicates its object's local position and rotation: the host sends them at the end of each
// tick (only when they changed); clients place the object as each tick arrives.
class NetworkTransform : public NetworkBehaviour {
 public:
  Networked<glm::vec3> Position{this};
  Networked<glm::quat> Rotation{this, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};

  // Moves the object at once on this peer (the host's value wins on clients).
  void Teleport(const glm::vec3& position, const glm::quat& rotation);

  void Spawned() override;
  void BeforeStateSend() override;
  void AfterStateApplied() override;
};

}  // namespace net

#include "net/network_transform.h"

#include "engine/transform.h"

namespace net {

void NetworkTransform::Teleport(const glm::vec3& position, const glm::quat& rotation) {
  GetTransform().localPosition = position;
  GetTransform().localRotation = rotation;
  Position = position;
  Rotation = rotation;
}

void NetworkTransform::Spawned() {
  if (HasStateAuthority()) {
    BeforeStateSend();
  } else {
    AfterStateApplied();
  }
}

void NetworkTransform::BeforeStateSend() {
  const auto& t = GetTransform();
  if (!NetEqual<glm::vec3>::Equal(Position.Get(), t.localPosition)) Position = t.localPosition;
  if (!NetEqual<glm::quat>::Equal(Rotation.Get(), t.localRotation)) Rotation = t.localRotation;
}

void NetworkTransform::AfterStateApplied() {
  GetTransform().localPosition = Position.Get();
  GetTransform().localRotation = Rotation.Get();
}

}  // namespace net

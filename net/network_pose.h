#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "net/net_codec.h"

namespace net {

// A pose as it travels: the position in steps of 1/1024 unit and the rotation as its three
// smallest components in 10 bits each (with 2 bits naming the largest).
struct NetworkPose {
  int32_t x = 0, y = 0, z = 0;
  uint32_t rotation = 0;

  static constexpr float kPositionStep = 1.0f / 1024.0f;
  // Positions beyond this many units from the origin are clamped.
  static constexpr float kMaxCoordinate = 1.0e6f;

  static NetworkPose Pack(const glm::vec3& position, const glm::quat& rotation);
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  bool operator==(const NetworkPose&) const = default;
};

template <>
struct NetCodec<NetworkPose> {
  static void Write(WireWriter& w, const NetworkPose& p) {
    w.VarI(p.x);
    w.VarI(p.y);
    w.VarI(p.z);
    w.U32(p.rotation);
  }
  static bool Read(WireReader& r, NetworkPose& p) {
    return r.VarI32(p.x) && r.VarI32(p.y) && r.VarI32(p.z) && r.U32(p.rotation);
  }
};

}  // namespace net

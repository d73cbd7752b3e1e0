#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "net/rpc.h"

namespace game::PaintAndSeek {

// One stroke (or brush change) the host keeps of a hider's paint, for peers whose copy of the
// hider spawns later: kind 0 a point, 1 a line, 2 the brush's colour and radius only.
struct PaintStrokeRecord {
  int32_t kind = 0;
  glm::vec3 a{0};
  glm::vec3 b{0};
  float radius = 0;
  uint32_t rgba = 0;
};

}  // namespace game::PaintAndSeek

namespace net {
template <>
struct RpcCodec<game::PaintAndSeek::PaintStrokeRecord> {
  static void Write(WireWriter& w, const game::PaintAndSeek::PaintStrokeRecord& r) {
    w.I32(r.kind);
    RpcCodec<glm::vec3>::Write(w, r.a);
    RpcCodec<glm::vec3>::Write(w, r.b);
    w.F32(r.radius);
    w.U32(r.rgba);
  }
  static bool Read(WireReader& r, game::PaintAndSeek::PaintStrokeRecord& v) {
    return r.I32(v.kind) && RpcCodec<glm::vec3>::Read(r, v.a) &&
           RpcCodec<glm::vec3>::Read(r, v.b) && r.F32(v.radius) && r.U32(v.rgba);
  }
};
}  // namespace net

#pragma once

// Encoding of networked property values in the session stream (compact, not the RPC layout).
// NetCodec<T> writes and reads one value; NetEqual<T> tells whether a value changed (floats and
// vectors compare bit for bit, so NaN does not change every frame). Types without their own
// codec that are trivially copyable travel as their bytes.

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "net/player_ref.h"
#include "net/wire.h"

namespace net {

template <class T, class = void>
struct NetCodec {
  static_assert(std::is_trivially_copyable_v<T>, "networked type needs a NetCodec");
  static void Write(WireWriter& w, const T& v) { w.Raw(&v, sizeof(T)); }
  static bool Read(WireReader& r, T& v) { return r.Raw(&v, sizeof(T)); }
};

template <>
struct NetCodec<bool> {
  static void Write(WireWriter& w, bool v) { w.Bool(v); }
  static bool Read(WireReader& r, bool& v) { return r.Bool(v); }
};

template <class T>
struct NetCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Write(WireWriter& w, T v) {
    if constexpr (std::is_signed_v<T>)
      w.VarI(static_cast<int64_t>(v));
    else
      w.VarU(static_cast<uint64_t>(v));
  }
  static bool Read(WireReader& r, T& v) {
    v = 0;
    if constexpr (std::is_signed_v<T>) {
      int64_t x;
      if (!r.VarI(x)) return false;
      if (x < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          x > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return r.Fail();
      v = static_cast<T>(x);
    } else {
      uint64_t x;
      if (!r.VarU(x)) return false;
      if (x > static_cast<uint64_t>(std::numeric_limits<T>::max())) return r.Fail();
      v = static_cast<T>(x);
    }
    return true;
  }
};

template <class T>
struct NetCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static void Write(WireWriter& w, T v) { NetCodec<U>::Write(w, static_cast<U>(v)); }
  static bool Read(WireReader& r, T& v) {
    U u{};
    bool ok = NetCodec<U>::Read(r, u);
    v = static_cast<T>(u);
    return ok;
  }
};

template <>
struct NetCodec<float> {
  static void Write(WireWriter& w, float v) { w.F32(v); }
  static bool Read(WireReader& r, float& v) { return r.F32(v); }
};

template <>
struct NetCodec<double> {
  static void Write(WireWriter& w, double v) { w.F64(v); }
  static bool Read(WireReader& r, double& v) { return r.F64(v); }
};

// A glm vector as its components, each written by the element codec `Codec` (shared with the
// RPC layout).
template <template <class, class = void> class Codec, glm::length_t L, class T, glm::qualifier Q>
struct GlmVecCodec {
  static void Write(WireWriter& w, const glm::vec<L, T, Q>& v) {
    for (glm::length_t i = 0; i < L; ++i) Codec<T>::Write(w, v[i]);
  }
  static bool Read(WireReader& r, glm::vec<L, T, Q>& v) {
    for (glm::length_t i = 0; i < L; ++i)
      if (!Codec<T>::Read(r, v[i])) return false;
    return true;
  }
};

// A quaternion as four floats x, y, z, w (shared with the RPC layout).
struct GlmQuatCodec {
  static void Write(WireWriter& w, const glm::quat& q) {
    w.F32(q.x);
    w.F32(q.y);
    w.F32(q.z);
    w.F32(q.w);
  }
  static bool Read(WireReader& r, glm::quat& q) {
    return r.F32(q.x) && r.F32(q.y) && r.F32(q.z) && r.F32(q.w);
  }
};

template <glm::length_t L, class T, glm::qualifier Q>
struct NetCodec<glm::vec<L, T, Q>> : GlmVecCodec<NetCodec, L, T, Q> {};

template <>
struct NetCodec<glm::quat> : GlmQuatCodec {};

template <>
struct NetCodec<PlayerRef> {
  static void Write(WireWriter& w, PlayerRef p) { w.VarI(p.id); }
  static bool Read(WireReader& r, PlayerRef& p) { return r.VarI32(p.id); }
};

// Change test of networked values.
template <class T>
struct NetEqual {
  static bool Equal(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
      return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else if constexpr (std::equality_comparable<T>) {
      return a == b;
    } else {
      static_assert(std::is_trivially_copyable_v<T>, "networked type needs a NetEqual");
      return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
  }
};

template <glm::length_t L, class T, glm::qualifier Q>
struct NetEqual<glm::vec<L, T, Q>> {
  static bool Equal(const glm::vec<L, T, Q>& a, const glm::vec<L, T, Q>& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
  }
};

template <>
struct NetEqual<glm::quat> {
  static bool Equal(const glm::quat& a, const glm::quat& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
  }
};

}  // namespace net

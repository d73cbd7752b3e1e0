#pragma once

// RPCs: members of a NetworkBehaviour, declared with their source and target, numbered in
// declaration order:
//
//   net::Rpc<bool> Rpc_SetReadyState{this, "Rpc_SetReadyState", net::RpcSources::InputAuthority,
//                                    net::RpcTargets::StateAuthority,
//                                    [this](bool ready, const net::RpcInfo& info) { ... }};
//   Rpc_SetReadyState(true);
//
// A sender that is also a target runs the body at once (a host-to-all RPC is put on the stream
// first, so RPCs sent from inside its body follow it). The receiving host checks the sender's
// authority and drops the call with a warning when it lacks it. A body may return
// RpcResult::Refused for a call it does not take (out of range, not finite, the wrong phase,
// too often): the host sends a client's call addressed to everyone on to the others only when
// its own body took it, so no peer acts on what the host refused. Delivery is reliable and in
// order. The encoded size counts an 8-byte header, 4 bytes per number, 4-byte counts, strings as
// 4 + UTF-8 bytes rounded up to 4; over 512 bytes the call is refused and not run anywhere.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "net/net_codec.h"
#include "net/network_collections.h"
#include "net/player_ref.h"
#include "net/wire.h"

namespace net {

class NetworkBehaviour;

enum class RpcSources : uint8_t { StateAuthority, InputAuthority, All };
enum class RpcTargets : uint8_t { All, StateAuthority, InputAuthority };

inline constexpr size_t kRpcHeaderBytes = 8;
inline constexpr size_t kMaxRpcBytes = 512;

// What a body made of a call; a body that returns nothing takes every call.
enum class RpcResult : uint8_t { Accepted, Refused };

struct RpcInfo {
  // The calling player; none when the host calls (itself or through its stream).
  PlayerRef Source;
  // True when the body runs on the calling peer.
  bool IsInvokeLocal = false;
  int32_t Tick = 0;
};

// Argument layout of RPCs.
template <class T, class = void>
struct RpcCodec;

template <class T>
struct RpcCodec<T, std::enable_if_t<(std::is_integral_v<T> || std::is_enum_v<T>)&&sizeof(T) <= 4>> {
  static void Write(WireWriter& w, T v) {
    if constexpr (std::is_same_v<T, bool>)
      w.U32(v ? 1 : 0);
    else if constexpr (std::is_enum_v<T>)
      w.I32(static_cast<int32_t>(v));
    else if constexpr (std::is_signed_v<T>)
      w.I32(static_cast<int32_t>(v));
    else
      w.U32(static_cast<uint32_t>(v));
  }
  static bool Read(WireReader& r, T& v) {
    uint32_t u;
    if (!r.U32(u)) return false;
    if constexpr (std::is_same_v<T, bool>) {
      if (u > 1) return r.Fail();
      v = u == 1;
    } else if constexpr (std::is_enum_v<T> || std::is_signed_v<T>) {
      int32_t s = static_cast<int32_t>(u);
      using L = std::conditional_t<std::is_enum_v<T>, int32_t, T>;
      if constexpr (!std::is_enum_v<T>)
        if (s < std::numeric_limits<L>::min() || s > std::numeric_limits<L>::max()) return r.Fail();
      v = static_cast<T>(s);
    } else {
      if (u > std::numeric_limits<T>::max()) return r.Fail();
      v = static_cast<T>(u);
    }
    return true;
  }
};

template <class T>
struct RpcCodec<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 8>> {
  static void Write(WireWriter& w, T v) { w.U64(static_cast<uint64_t>(v)); }
  static bool Read(WireReader& r, T& v) {
    uint64_t u;
    if (!r.U64(u)) return false;
    v = static_cast<T>(u);
    return true;
  }
};

template <>
struct RpcCodec<float> {
  static void Write(WireWriter& w, float v) { w.F32(v); }
  static bool Read(WireReader& r, float& v) { return r.F32(v); }
};

template <>
struct RpcCodec<double> {
  static void Write(WireWriter& w, double v) { w.F64(v); }
  static bool Read(WireReader& r, double& v) { return r.F64(v); }
};

template <>
struct RpcCodec<PlayerRef> {
  static void Write(WireWriter& w, PlayerRef p) { w.I32(p.id); }
  static bool Read(WireReader& r, PlayerRef& p) { return r.I32(p.id); }
};

template <>
struct RpcCodec<std::string> {
  static void Write(WireWriter& w, const std::string& s) { w.PaddedString(s); }
  static bool Read(WireReader& r, std::string& s) { return r.PaddedString(s, kMaxRpcBytes); }
};

template <size_t N>
struct RpcCodec<NetworkString<N>> {
  static void Write(WireWriter& w, const NetworkString<N>& s) { w.PaddedString(s.Value()); }
  static bool Read(WireReader& r, NetworkString<N>& s) {
    std::string v;
    if (!r.PaddedString(v, kMaxRpcBytes)) return false;
    s = v;
    return true;
  }
};

template <glm::length_t L, class T, glm::qualifier Q>
struct RpcCodec<glm::vec<L, T, Q>> : GlmVecCodec<RpcCodec, L, T, Q> {};

template <>
struct RpcCodec<glm::quat> : GlmQuatCodec {};

template <class T>
struct RpcCodec<std::vector<T>> {
  static void Write(WireWriter& w, const std::vector<T>& v) {
    w.U32(static_cast<uint32_t>(v.size()));
    for (const T& x : v) RpcCodec<T>::Write(w, x);
  }
  static bool Read(WireReader& r, std::vector<T>& v) {
    v.clear();
    uint32_t n;
    if (!r.U32(n)) return false;
    // Every element takes at least one byte, so a count beyond the rest is malformed.
    if (n > r.Remaining()) return r.Fail();
    v.resize(n);
    for (T& x : v)
      if (!RpcCodec<T>::Read(r, x)) return false;
    return true;
  }
};

// Encoded size of arguments under the RPC size rule (the header not included).
template <class... Args>
size_t RpcArgsSize(const Args&... args) {
  WireWriter w;
  (RpcCodec<std::decay_t<Args>>::Write(w, args), ...);
  return w.Size();
}

class RpcBase {
 public:
  RpcBase(NetworkBehaviour* owner, std::string name, RpcSources sources, RpcTargets targets);
  RpcBase(const RpcBase&) = delete;
  RpcBase& operator=(const RpcBase&) = delete;
  virtual ~RpcBase() = default;

  const std::string& Name() const { return name_; }
  RpcSources Sources() const { return sources_; }
  RpcTargets Targets() const { return targets_; }
  NetworkBehaviour* Owner() const { return owner_; }
  uint16_t Index() const { return index_; }

  // Decodes the arguments after the header and runs the body. False when malformed; `result`
  // says whether the body took the call.
  virtual bool InvokeFromWire(WireReader& r, const RpcInfo& info, RpcResult& result) = 0;
  // Decodes the arguments only. False when malformed.
  virtual bool CheckArgs(WireReader& r) const = 0;

 protected:
  // Writes the 8-byte header into `w`.
  void WriteHeader(WireWriter& w) const;
  // Hands an encoded call to the runner; true when the body must run here now, with `info`.
  bool Dispatch(std::vector<uint8_t>& encoded, RpcInfo& info);

 private:
  friend class NetworkBehaviour;
  NetworkBehaviour* owner_;
  std::string name_;
  RpcSources sources_;
  RpcTargets targets_;
  uint16_t index_ = 0;
};

template <class... Args>
class Rpc : public RpcBase {
 public:
  using Body = std::function<RpcResult(const RpcInfo&, const Args&...)>;

  // `body` takes (Args...) or (Args..., const RpcInfo&) and returns nothing or an RpcResult.
  template <class F>
  Rpc(NetworkBehaviour* owner, std::string name, RpcSources sources, RpcTargets targets, F&& body)
      : RpcBase(owner, std::move(name), sources, targets), body_(Wrap(std::forward<F>(body))) {}

  void operator()(Args... args) {
    std::vector<uint8_t> encoded;
    WireWriter w(encoded);
    WriteHeader(w);
    (RpcCodec<std::decay_t<Args>>::Write(w, args), ...);
    RpcInfo info;
    if (Dispatch(encoded, info)) body_(info, args...);
  }

  bool InvokeFromWire(WireReader& r, const RpcInfo& info, RpcResult& result) override {
    std::tuple<std::decay_t<Args>...> values{};
    if (!ReadArgs(r, values)) return false;
    result = std::apply([&](auto&... v) { return body_(info, v...); }, values);
    return true;
  }

  bool CheckArgs(WireReader& r) const override {
    std::tuple<std::decay_t<Args>...> values{};
    return ReadArgs(r, values);
  }

 private:
  static bool ReadArgs(WireReader& r, std::tuple<std::decay_t<Args>...>& values) {
    bool ok = std::apply(
        [&](auto&... v) { return (RpcCodec<std::decay_t<decltype(v)>>::Read(r, v) && ...); },
        values);
    return ok && r.AtEnd();
  }

  template <class F>
  static Body Wrap(F&& f) {
    if constexpr (std::is_invocable_v<F&, const Args&..., const RpcInfo&>) {
      using R = std::invoke_result_t<F&, const Args&..., const RpcInfo&>;
      static_assert(std::is_void_v<R> || std::is_same_v<R, RpcResult>,
                    "RPC body returns nothing or an RpcResult");
      return [f = std::forward<F>(f)](const RpcInfo& info, const Args&... a) mutable {
        if constexpr (std::is_void_v<R>) {
          f(a..., info);
          return RpcResult::Accepted;
        } else {
          return f(a..., info);
        }
      };
    } else {
      static_assert(std::is_invocable_v<F&, const Args&...>, "RPC body takes the arguments");
      using R = std::invoke_result_t<F&, const Args&...>;
      static_assert(std::is_void_v<R> || std::is_same_v<R, RpcResult>,
                    "RPC body returns nothing or an RpcResult");
      return [f = std::forward<F>(f)](const RpcInfo&, const Args&... a) mutable {
        if constexpr (std::is_void_v<R>) {
          f(a...);
          return RpcResult::Accepted;
        } else {
          return f(a...);
        }
      };
    }
  }
  Body body_;
};

}  // namespace net

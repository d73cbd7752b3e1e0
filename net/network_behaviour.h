#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "net/net_codec.h"
#include "net/network_input.h"
#include "net/networked.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace net {

class NetworkRunner;
class NetworkObject;

// A component the runner drives: on the runner's own scene object, or (as a NetworkBehaviour)
// on a networked object. Hooks run on every peer.
class SimulationBehaviour : public engine::Component {
 public:
  NetworkRunner* Runner() const { return runner_; }

  // Every simulation tick: on the host in its fixed step; on a client when the host's tick
  // arrives, for the runner's own components and for objects the client has input authority
  // over (clients simulate forward only).
  virtual void FixedUpdateNetwork() {}
  // A player joined or left the session (every peer; the host decides what to do).
  virtual void PlayerJoined(PlayerRef /*player*/) {}
  virtual void PlayerLeft(PlayerRef /*player*/) {}

 private:
  friend class NetworkRunner;
  friend class NetworkObject;
  NetworkRunner* runner_ = nullptr;
};

// A component of a networked object with networked properties and RPCs.
class NetworkBehaviour : public SimulationBehaviour {
 public:
  NetworkObject* Object() const { return object_; }
  // The object is spawned and not despawned.
  bool IsValid() const;
  bool HasStateAuthority() const;
  bool HasInputAuthority() const;
  // Position among the object's networked components.
  int BehaviourIndex() const { return index_; }

  // After the object is spawned on this peer (host: at once; client: when it arrives).
  virtual void Spawned() {}
  // When the object is despawned here; `hasState` is false when the runner shut down.
  virtual void Despawned(NetworkRunner* /*runner*/, bool /*hasState*/) {}
  // Once per rendered frame while spawned, after change notifications.
  virtual void Render() {}
  // Host: at the end of each tick, before changed properties are collected.
  virtual void BeforeStateSend() {}
  // Client: after each host tick's state is applied, before the tick hooks.
  virtual void AfterStateApplied() {}

  // The tick's input of the object's input authority: on the host for every object, on a
  // client for its own objects. False when there is none (bots, other players' objects).
  template <class T>
  bool GetInput(T& out) const {
    NetworkInput input;
    return FetchInput(input) && input.TryGet(out);
  }

  const std::vector<NetworkedPropertyBase*>& Properties() const { return properties_; }
  const std::vector<RpcBase*>& Rpcs() const { return rpcs_; }

  // Registration from Networked<T> and Rpc<...> members.
  void RegisterProperty(NetworkedPropertyBase* p);
  void RegisterRpc(RpcBase* rpc);

 private:
  friend class NetworkObject;
  friend class NetworkRunner;
  bool FetchInput(NetworkInput& out) const;

  NetworkObject* object_ = nullptr;
  int index_ = -1;
  std::vector<NetworkedPropertyBase*> properties_;
  std::vector<NetworkedPropertyBase*> notifying_;
  std::vector<RpcBase*> rpcs_;
};

// Identifies a networked component: its object's id and its place on the object.
struct NetworkBehaviourId {
  uint32_t Object = 0;
  uint8_t Behaviour = 0;
  bool IsValid() const { return Object != 0; }
  bool operator==(const NetworkBehaviourId&) const = default;
};

// A reference to a networked component of type T, resolved through a runner (or the behaviour
// that holds it). Null when it names nothing or its object is gone.
template <class T>
struct NetworkBehaviourRef {
  NetworkBehaviourId Id;

  NetworkBehaviourRef() = default;
  NetworkBehaviourRef(std::nullptr_t) {}                          // NOLINT
  NetworkBehaviourRef(const T* behaviour) { *this = behaviour; }  // NOLINT
  NetworkBehaviourRef& operator=(const T* behaviour);

  bool IsSet() const { return Id.IsValid(); }
  T* Get(const NetworkRunner* runner) const;
  bool operator==(const NetworkBehaviourRef&) const = default;
};

template <>
struct NetCodec<NetworkBehaviourId> {
  static void Write(WireWriter& w, const NetworkBehaviourId& id) {
    w.VarU(id.Object);
    w.U8(id.Behaviour);
  }
  static bool Read(WireReader& r, NetworkBehaviourId& id) {
    return r.VarU32(id.Object) && r.U8(id.Behaviour);
  }
};

template <class T>
struct NetCodec<NetworkBehaviourRef<T>> {
  static void Write(WireWriter& w, const NetworkBehaviourRef<T>& ref) {
    NetCodec<NetworkBehaviourId>::Write(w, ref.Id);
  }
  static bool Read(WireReader& r, NetworkBehaviourRef<T>& ref) {
    return NetCodec<NetworkBehaviourId>::Read(r, ref.Id);
  }
};

template <class T>
struct RpcCodec<NetworkBehaviourRef<T>> {
  static void Write(WireWriter& w, const NetworkBehaviourRef<T>& ref) {
    w.U32(ref.Id.Object);
    w.U32(ref.Id.Behaviour);
  }
  static bool Read(WireReader& r, NetworkBehaviourRef<T>& ref) {
    uint32_t b;
    if (!r.U32(ref.Id.Object) || !r.U32(b)) return false;
    if (b > 255) return r.Fail();
    ref.Id.Behaviour = static_cast<uint8_t>(b);
    return true;
  }
};

// A networked reference to a component: `Controller = controller;`, `Controller.Get()`.
template <class T>
class NetworkedRef : public Networked<NetworkBehaviourRef<T>> {
 public:
  using Base = Networked<NetworkBehaviourRef<T>>;
  using Base::Base;

  T* Get() const { return Base::Get().Get(this->Owner()->Runner()); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  NetworkedRef& operator=(const T* behaviour) {
    Base::Set(NetworkBehaviourRef<T>(behaviour));
    return *this;
  }
  NetworkedRef& operator=(std::nullptr_t) {
    Base::Set(NetworkBehaviourRef<T>());
    return *this;
  }
};

}  // namespace net

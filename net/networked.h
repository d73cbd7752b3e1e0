#pragma once

// Networked properties: typed members of a NetworkBehaviour, registered in declaration order
// (so every peer numbers them alike):
//
//   class LobbyInfo : public net::NetworkBehaviour {
//     net::Networked<int> currentSelectedGameIndex{this, &LobbyInfo::OnSelectedGameChanged};
//     net::Networked<bool> isPrivateLobby{this};
//     net::Networked<net::NetworkDictionary<net::PlayerRef, int, 8>> scores{this};
//   };
//
// The host's changes reach every client: those before an RPC, spawn or despawn just before it,
// the rest at the end of the tick. A client may write its copy; the next host tick resets it.
// A change notification runs on every peer, host included, once per rendered frame in which
// the peer sees a value different from the one it saw last (not for the value at spawn).

#include <functional>
#include <type_traits>
#include <utility>

#include "net/net_codec.h"
#include "net/wire.h"

namespace net {

class NetworkBehaviour;

class NetworkedPropertyBase {
 public:
  explicit NetworkedPropertyBase(NetworkBehaviour* owner);
  NetworkedPropertyBase(const NetworkedPropertyBase&) = delete;
  NetworkedPropertyBase& operator=(const NetworkedPropertyBase&) = delete;
  virtual ~NetworkedPropertyBase() = default;

  // Current value.
  virtual void Write(WireWriter& w) const = 0;
  // Reads a value from the host into the current and the synchronised copy.
  virtual bool Read(WireReader& r) = 0;
  // Host: changed since last sent. Client: differs from the host's last value.
  virtual bool ChangedSinceSync() const = 0;
  virtual void MarkSynced() = 0;
  virtual void RevertToSynced() = 0;
  // Change notification: true (once) when the value differs from the last one seen.
  virtual bool TakeRenderChange() = 0;
  virtual void MarkRendered() = 0;

  bool HasNotification() const { return static_cast<bool>(onChanged_); }
  void Notify() const {
    if (onChanged_) onChanged_();
  }
  NetworkBehaviour* Owner() const { return owner_; }

 protected:
  void NoteLocalWrite();
  NetworkBehaviour* owner_;
  std::function<void()> onChanged_;
};

template <class T>
class Networked : public NetworkedPropertyBase {
 public:
  explicit Networked(NetworkBehaviour* owner, T initial = T{})
      : NetworkedPropertyBase(owner), value_(initial), synced_(initial), rendered_(initial) {}
  // With a change notification: a member function of the owning behaviour.
  template <class C>
  Networked(C* owner, void (C::*onChanged)(), T initial = T{})
      : Networked(static_cast<NetworkBehaviour*>(owner), std::move(initial)) {
    onChanged_ = [owner, onChanged] { (owner->*onChanged)(); };
  }
  Networked(NetworkBehaviour* owner, std::function<void()> onChanged, T initial = T{})
      : Networked(owner, std::move(initial)) {
    onChanged_ = std::move(onChanged);
  }

  const T& Get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the value
  const T* operator->() const { return &value_; }
  // Mutable access (containers); counts as a write.
  T* operator->() {
    NoteLocalWrite();
    return &value_;
  }
  T& Mutable() {
    NoteLocalWrite();
    return value_;
  }

  void Set(const T& v) {
    NoteLocalWrite();
    value_ = v;
  }
  Networked& operator=(const T& v) {
    Set(v);
    return *this;
  }
  template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Networked& operator+=(const U& d) {
    Set(static_cast<T>(value_ + d));
    return *this;
  }
  template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Networked& operator-=(const U& d) {
    Set(static_cast<T>(value_ - d));
    return *this;
  }
  template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Networked& operator++() {
    Set(static_cast<T>(value_ + 1));
    return *this;
  }
  template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Networked& operator--() {
    Set(static_cast<T>(value_ - 1));
    return *this;
  }

  void Write(WireWriter& w) const override { NetCodec<T>::Write(w, value_); }
  bool Read(WireReader& r) override {
    T v{};
    if (!NetCodec<T>::Read(r, v)) return false;
    value_ = v;
    synced_ = std::move(v);
    return true;
  }
  bool ChangedSinceSync() const override { return !NetEqual<T>::Equal(value_, synced_); }
  void MarkSynced() override { synced_ = value_; }
  void RevertToSynced() override { value_ = synced_; }
  bool TakeRenderChange() override {
    if (NetEqual<T>::Equal(value_, rendered_)) return false;
    rendered_ = value_;
    return true;
  }
  void MarkRendered() override { rendered_ = value_; }

 private:
  T value_;
  T synced_;
  T rendered_;
};

}  // namespace net

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "net/player_ref.h"

namespace net {

class NetworkRunner;
class NetworkBehaviour;

using NetworkId = uint32_t;
using NetworkPrefabId = uint32_t;

// The networked identity of a scene object: spawned by the host from a template, replicated to
// every client, gone with its runner. Its networked components are those of the object and its
// children, in depth-first order.
class NetworkObject : public engine::Component {
 public:
  NetworkId Id() const { return id_; }
  NetworkPrefabId TemplateId() const { return templateId_; }
  // Spawned and not despawned (and the runner still runs).
  bool IsValid() const { return valid_ && runner_ != nullptr; }
  NetworkRunner* Runner() const { return runner_; }
  // The player whose input drives the object; none, or a bot's reference no peer owns.
  PlayerRef InputAuthority() const { return inputAuthority_; }
  // The state authority is always the host.
  bool HasStateAuthority() const;
  bool HasInputAuthority() const;
  // Clients run the object's tick hooks too, not only for objects they have input authority
  // over (NetworkRunner::SetIsSimulated).
  bool IsSimulatedOnClients() const { return simulatedOnClients_; }

  const std::vector<NetworkBehaviour*>& Behaviours() const { return behaviours_; }
  template <class T>
  T* GetBehaviour() const {
    for (NetworkBehaviour* b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b)) return t;
    return nullptr;
  }

 protected:
  void OnDestroy() override;

 private:
  friend class NetworkRunner;
  // Binds the object and its components to a runner.
  void Attach(NetworkRunner* runner, NetworkId id, NetworkPrefabId templateId, PlayerRef ia);
  void Detach();

  NetworkRunner* runner_ = nullptr;
  NetworkId id_ = 0;
  NetworkPrefabId templateId_ = 0;
  PlayerRef inputAuthority_;
  bool valid_ = false;
  bool simulatedOnClients_ = false;
  bool written_ = false;  // host: in the runner's list of objects written since the last send
  std::vector<NetworkBehaviour*> behaviours_;
};

}  // namespace net

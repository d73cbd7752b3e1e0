#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/event.h"
#include "net/net_types.h"
#include "net/network_object.h"
#include "net/transport.h"

namespace engine {
class App;
class SceneObject;
}  // namespace engine

namespace net {

class NetworkRunner;

// A spawnable networked object: registered under the same id on every peer.
struct NetworkObjectTemplate {
  NetworkPrefabId id = 0;
  std::string name;
  // Adds the object's components (a NetworkObject is already on it).
  std::function<void(engine::SceneObject&)> build;
};

// The networking settings and shared state of one App (one peer).
class NetworkConfig {
 public:
  static NetworkConfig& Of(engine::App& app);

  // The cloud this peer reaches (loopback cloud, ENet cloud, embedded relay).
  void SetTransport(std::shared_ptr<Transport> transport) { transport_ = std::move(transport); }
  Transport* GetTransport() const { return transport_.get(); }

  // The global fixed region: runners start in it; "" lets the framework pick.
  std::string FixedRegion;
  // The last region pings measured (used to pick a region when none is fixed).
  std::vector<RegionInfo> CachedRegions;

  // The region a runner starts in: the fixed region, else the lowest cached ping among the
  // cloud's regions, else the cloud's first region; "" without a cloud.
  std::string StartRegion() const;
  // Whether the cloud lists the region; true while no cloud is set (the start decides then).
  bool ServesRegion(std::string_view region) const;

  // The cloud connection of a running host was lost (runner, reason, reconnecting).
  engine::Event<NetworkRunner*, ShutdownReason, bool> CloudConnectionLost;

  // Templates; registering an id again replaces it.
  void RegisterTemplate(NetworkPrefabId id, std::string name,
                        std::function<void(engine::SceneObject&)> build);
  const NetworkObjectTemplate* FindTemplate(NetworkPrefabId id) const;

 private:
  std::shared_ptr<Transport> transport_;
  std::unordered_map<NetworkPrefabId, NetworkObjectTemplate> templates_;
};

}  // namespace net

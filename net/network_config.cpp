#include "net/network_config.h"

#include "engine/app.h"

namespace net {

NetworkConfig& NetworkConfig::Of(engine::App& app) {
  return app.State<NetworkConfig>();
}

void NetworkConfig::RegisterTemplate(NetworkPrefabId id, std::string name,
                                     std::function<void(engine::SceneObject&)> build) {
  templates_[id] = NetworkObjectTemplate{id, std::move(name), std::move(build)};
}

const NetworkObjectTemplate* NetworkConfig::FindTemplate(NetworkPrefabId id) const {
  auto it = templates_.find(id);
  return it == templates_.end() ? nullptr : &it->second;
}

}  // namespace net

/*
 * Chooses the region a runner starts in and holds the templates that spawning looks up, one
 * instance per App. StartRegion weighs the transport's own region list against the pings a
 * runner's probes left in CachedRegions. Without a transport, StartRegion gives the fixed region
 * or "" and ServesRegion says yes.
 */
#include "net/network_config.h"

#include <algorithm>

#include "engine/app.h"

namespace net {

NetworkConfig& NetworkConfig::Of(engine::App& app) {
  return app.State<NetworkConfig>();
}

std::string NetworkConfig::StartRegion() const {
  if (!FixedRegion.empty()) return FixedRegion;
  if (!transport_) return "";
  std::vector<std::string> regions = transport_->Regions();
  const RegionInfo* best = nullptr;
  for (const RegionInfo& r : CachedRegions) {
    if (std::find(regions.begin(), regions.end(), r.RegionCode) == regions.end()) continue;
    // The strict comparison keeps the earlier entry on a tie: pings of 40, 25 and 25 pick the
    // second.
    if (!best || r.RegionPing < best->RegionPing) best = &r;
  }
  if (best) return best->RegionCode;
  return regions.empty() ? std::string() : regions.front();
}

bool NetworkConfig::ServesRegion(std::string_view region) const {
  if (!transport_) return true;
  std::vector<std::string> regions = transport_->Regions();
  return std::find(regions.begin(), regions.end(), region) != regions.end();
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

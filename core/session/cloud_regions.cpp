/*
 * Checks a cloud's region list against the codes that room codes can carry, and builds the error
 * text for the first region that fails.
 */
#include "core/session/cloud_regions.h"

#include "core/session/nimbra_regions.h"
#include "engine/text.h"
#include "net/cloud_settings.h"

namespace game {

std::string CheckCloudRegions(const net::CloudSettings& cloud, std::string_view fileName) {
  for (const net::RegionEndpoint& endpoint : cloud.regions) {
    int index = NimbraRegions::GetRegionIndex(endpoint.region);
    // An index alone is not enough: the text must equal the table's entry, so another spelling is
    // an error too.
    if (index >= 0 && endpoint.region == NimbraRegions::AllRegions[static_cast<size_t>(index)])
      continue;
    std::string known;
    for (const char* region : NimbraRegions::AllRegions) {
      if (!known.empty()) known += ", ";
      known += region;
    }
    return "cloud settings " + std::string(fileName) + ": region \"" +
           engine::text::StripControlChars(endpoint.region) +
           "\" is not a region room codes can name (known regions: " + known + ")";
  }
  return "";
}

}  // namespace game

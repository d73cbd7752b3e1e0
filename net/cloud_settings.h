#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// One region's relay endpoint.
struct RegionEndpoint {
  std::string region;
  std::string host;
  uint16_t port = 0;
};

// Region code -> relay host:port, read from a JSON file:
//   {"regions": {"eu": "127.0.0.1:27015", "us": "127.0.0.1:27016"}}
// Regions keep the file's order.
struct CloudSettings {
  std::vector<RegionEndpoint> regions;

  const RegionEndpoint* Find(std::string_view region) const;
};

struct CloudSettingsResult {
  std::optional<CloudSettings> settings;
  std::string error;  // names the file and the fault when settings is empty
  bool Ok() const { return settings.has_value(); }
};

// "host:port" with an IPv4 address or a host name; the port is 1..65535. An IPv6 address
// ("[::1]:port") is refused: the relay link speaks IPv4 only. Returns an error text or "".
// Error texts quote the value cleaned and cut (QuoteValue).
std::string ParseHostPort(std::string_view text, std::string& host, uint16_t& port);

// fileName is only used in error texts.
CloudSettingsResult ParseCloudSettings(std::string_view json, std::string_view fileName);
CloudSettingsResult LoadCloudSettings(const std::filesystem::path& file);

}  // namespace net

/*
 * Reads the table of cloud regions and their host:port endpoints from a JSON file.
 * LoadCloudSettings reads the file up to a size limit and hands the text to ParseCloudSettings,
 * which checks the structure and passes each address to ParseHostPort. The first fault ends the
 * work with an error that names the file, and no partly filled settings are returned.
 */
#include "net/cloud_settings.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "net/error_text.h"

namespace net {
namespace {

constexpr size_t kMaxFileBytes = 1024 * 1024;
constexpr size_t kMaxRegionLength = 32;
constexpr size_t kMaxHostLength = 253;

// Codes that pass hold only letters, digits, '-' and '_', which is why later messages can print
// them without QuoteValue.
bool ValidRegionCode(std::string_view code) {
  if (code.empty() || code.size() > kMaxRegionLength) return false;
  for (char c : code) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool ValidHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

constexpr size_t kMaxShownFileName = 200;

CloudSettingsResult Fail(std::string_view fileName, const std::string& fault) {
  CloudSettingsResult r;
  r.error = "cloud settings " + QuoteValue(fileName, kMaxShownFileName) + ": " + fault;
  return r;
}

}  // namespace

// The result points into this object's own list, so it must not outlive the settings; an unknown
// region gives null.
const RegionEndpoint* CloudSettings::Find(std::string_view region) const {
  for (auto& r : regions)
    if (r.region == region) return &r;
  return nullptr;
}

// Returns an empty string on success and the fault otherwise. The host and port are written only
// on success, so a failed call leaves the caller's values as they were.
std::string ParseHostPort(std::string_view text, std::string& host, uint16_t& port) {
  if (!text.empty() && text.front() == '[')
    return "IPv6 addresses are not supported, got " + QuoteValue(text) +
           " (use an IPv4 address such as 127.0.0.1, or a host name)";
  // Splits at the last colon: "a:b:80" gives the host "a:b", which the character check then
  // refuses.
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return "expected host:port, got " + QuoteValue(text);
  std::string_view hostPart = text.substr(0, colon);
  std::string_view portPart = text.substr(colon + 1);
  for (char c : hostPart)
    if (!ValidHostChar(c)) return "bad host in " + QuoteValue(text);
  if (hostPart.empty() || hostPart.size() > kMaxHostLength)
    return "bad host in " + QuoteValue(text);
  unsigned value = 0;
  // For an unsigned value from_chars takes no sign or leading space, and a number too large for it
  // sets ec. The end check refuses "80x", and the range check refuses 0 and 65536.
  auto [end, ec] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), value);
  if (portPart.empty() || ec != std::errc() || end != portPart.data() + portPart.size() ||
      value == 0 || value > 65535)
    return "bad port in " + QuoteValue(text) + " (expected 1..65535)";
  host = std::string(hostPart);
  port = static_cast<uint16_t>(value);
  return "";
}

CloudSettingsResult ParseCloudSettings(std::string_view json, std::string_view fileName) {
  // The parser keeps the last of two equal keys; note a repeated region instead.
  std::string topKey;
  std::set<std::string> seen;
  std::string repeated;
  auto watchKeys = [&](int depth, nlohmann::ordered_json::parse_event_t event,
                       nlohmann::ordered_json& parsed) {
    if (event != nlohmann::ordered_json::parse_event_t::key || !parsed.is_string()) return true;
    const auto& key = parsed.get_ref<const std::string&>();
    // Keys of the top object arrive at depth 1 and those of an object inside it at depth 2, so the
    // last top key tells whether a depth 2 key is a region.
    if (depth == 1) {
      topKey = key;
    } else if (depth == 2 && topKey == "regions") {
      // insert reports false for a key already seen; only the first repeat is kept for the
      // message.
      if (!seen.insert(key).second && repeated.empty()) repeated = key;
    }
    return true;
  };
  // With exceptions turned off, bad JSON comes back as a discarded value. The ordered type keeps
  // the file's order, so the regions are listed as they were written.
  auto doc = nlohmann::ordered_json::parse(json, watchKeys, false);
  if (doc.is_discarded()) return Fail(fileName, "not valid JSON");
  if (!doc.is_object()) return Fail(fileName, "expected a JSON object at the top");
  auto regions = doc.find("regions");
  if (regions == doc.end()) return Fail(fileName, "no \"regions\" object");
  if (!regions->is_object()) return Fail(fileName, "\"regions\" is not an object");
  if (regions->empty()) return Fail(fileName, "\"regions\" is empty");
  if (!repeated.empty())
    return Fail(fileName, "region " + QuoteValue(repeated, kMaxRegionLength) + " appears twice");
  CloudSettings settings;
  for (auto it = regions->begin(); it != regions->end(); ++it) {
    const std::string& code = it.key();
    if (!ValidRegionCode(code))
      return Fail(fileName, "bad region code " + QuoteValue(code, kMaxRegionLength));
    if (!it.value().is_string())
      return Fail(fileName, "region \"" + code + "\": expected a \"host:port\" string");
    RegionEndpoint endpoint;
    endpoint.region = code;
    std::string fault =
        ParseHostPort(it.value().get_ref<const std::string&>(), endpoint.host, endpoint.port);
    if (!fault.empty()) return Fail(fileName, "region \"" + code + "\": " + fault);
    settings.regions.push_back(std::move(endpoint));
  }
  CloudSettingsResult r;
  r.settings = std::move(settings);
  return r;
}

CloudSettingsResult LoadCloudSettings(const std::filesystem::path& file) {
  std::string name = file.string();
  std::error_code ec;
  // Some platforms let a folder open as a stream, so it is caught first. The error_code overload
  // doesn't throw when the path can't be examined.
  if (std::filesystem::is_directory(file, ec)) return Fail(name, "is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(name, "cannot open the file");
  // One byte more than the limit is asked for, so a file of exactly 1 MiB passes while a larger
  // one fills the extra byte and is refused without being read whole.
  std::string data(kMaxFileBytes + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<size_t>(in.gcount()));
  if (data.size() > kMaxFileBytes) return Fail(name, "file is larger than 1 MiB");
  return ParseCloudSettings(data, name);
}

}  // namespace net

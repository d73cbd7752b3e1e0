#include "relay/enet_server_options.h"

#include <charconv>
#include <cmath>

#include "net/protocol.h"

namespace relay {
namespace {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string ParseRegions(std::string_view text, std::vector<EnetRegionPort>& out) {
  out.clear();
  if (text.empty()) return "--regions needs region=port pairs, e.g. eu=27015,us=27016";
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view item = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      return "--regions: expected region=port, got \"" + std::string(item) + "\"";
    std::string region(item.substr(0, eq));
    if (!net::IsValidName(region, net::kMaxRegionLength) ||
        region.find_first_of(" =,") != std::string::npos)
      return "--regions: bad region code \"" + region + "\"";
    unsigned port = 0;
    if (!ParseNumber(item.substr(eq + 1), port) || port > 65535)
      return "--regions: bad port for " + region + " (expected 0..65535)";
    for (auto& r : out) {
      if (r.region == region) return "--regions: region " + region + " appears twice";
      if (port != 0 && r.port == port)
        return "--regions: port " + std::to_string(port) + " appears twice";
    }
    out.push_back({region, static_cast<uint16_t>(port)});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return "";
}

}  // namespace

PartyRelayArgsResult ParsePartyRelayArgs(const std::vector<std::string>& args) {
  PartyRelayArgsResult r;
  bool haveRegions = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      r.args.showHelp = true;
    } else if (a == "--bind") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = "--bind needs an address";
        return r;
      }
      r.args.bindHost = v;
    } else if (a == "--regions") {
      if (!value(v)) return r;
      r.error = ParseRegions(v, r.args.regions);
      if (!r.error.empty()) return r;
      haveRegions = true;
    } else if (a == "--auth-secret-file") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = "--auth-secret-file needs a file name";
        return r;
      }
      r.args.authSecretFile = v;
    } else if (a == "--status-interval") {
      if (!value(v)) return r;
      double s = 0;
      if (!ParseNumber(v, s) || !std::isfinite(s) || s <= 0) {
        r.error = "--status-interval needs a positive number of seconds";
        return r;
      }
      r.args.statusIntervalSeconds = s;
    } else if (a == "--max-peers") {
      if (!value(v)) return r;
      size_t n = 0;
      if (!ParseNumber(v, n) || n == 0 || n > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        r.error =
            "--max-peers needs a number from 1 to " + std::to_string(ENET_PROTOCOL_MAXIMUM_PEER_ID);
        return r;
      }
      r.args.maxPeersPerPort = n;
    } else if (a == "--peer-timeout-ms") {
      if (!value(v)) return r;
      uint32_t ms = 0;
      if (!ParseNumber(v, ms) || ms < 100) {
        r.error = "--peer-timeout-ms needs a number of at least 100";
        return r;
      }
      r.args.peerTimeoutMs = ms;
    } else {
      r.error = "unknown option " + a + " (see --help)";
      return r;
    }
  }
  if (!haveRegions && !r.args.showHelp) r.error = "--regions is required (see --help)";
  return r;
}

std::string PartyRelayHelpText() {
  return "Usage: partyrelay --regions eu=27015,us=27016 [options]\n"
         "\n"
         "The relay cloud: serves each region's session lobby on its own UDP port, forwards\n"
         "packets between a room's host and its clients, and checks authentication tokens.\n"
         "\n"
         "Options:\n"
         "  --bind ADDRESS            address to listen on (default 127.0.0.1)\n"
         "  --regions R=PORT,...      regions and their UDP ports; port 0 takes a free one\n"
         "  --auth-secret-file FILE   accept only tokens signed with this secret; without it\n"
         "                            (or PARTYRELAY_AUTH_SECRET) anonymous runners are accepted\n"
         "  --status-interval SECONDS time between status lines (default 60)\n"
         "  --max-peers N             peers per port (default 1024)\n"
         "  --peer-timeout-ms MS      drop a silent peer after this long (default 10000)\n"
         "  --help                    show this text\n"
         "\n"
         "Stops cleanly on SIGINT or SIGTERM.\n";
}

}  // namespace relay

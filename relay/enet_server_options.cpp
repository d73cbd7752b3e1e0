/*
 * Turns the relay's command line into a PartyRelayArgs and supplies the help text.
 * ParsePartyRelayArgs walks the arguments once, left to right, checks each value before storing it
 * and returns at the first bad one. The args then still hold what was stored up to that point, so
 * a caller must look at the error before using them. ApplyLimits is a separate, later step that
 * copies the limits onto a RelayOptions; the bind address, regions, peers per port and peer
 * timeout do not travel that way.
 */
#include "relay/enet_server_options.h"

#include <charconv>
#include <cmath>

#include "net/error_text.h"
#include "net/protocol.h"

namespace relay {
namespace {

// Succeeds only when the whole text is one number. from_chars skips no leading blanks and stops at
// the first character that does not fit, so "12x" leaves end short of the text's end and fails. A
// value too large for T fails through ec, and a minus sign fails for unsigned types instead of
// wrapping.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Returns an error text, or an empty string on success. Clearing the list first means a repeated
// --regions replaces the earlier one. After an error the list holds the pairs that came before the
// bad one.
std::string ParseRegions(std::string_view text, std::vector<EnetRegionPort>& out) {
  out.clear();
  if (text.empty()) return "--regions needs region=port pairs, e.g. eu=27015,us=27016";
  size_t start = 0;
  // The test is <= so that a trailing comma is noticed: in "eu=1," start becomes 5, the size of
  // the text, and the empty last item is refused for its lack of '='.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view item = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      return "--regions: expected region=port, got " + net::QuoteValue(item);
    // Split at the first '='. A second one stays in the port text, so "eu=1=2" fails as a bad
    // port.
    std::string region(item.substr(0, eq));
    // A blank after a comma belongs to the next region code, so "eu=1, us=2" is refused here.
    if (!net::IsValidName(region, net::kMaxRegionLength) ||
        region.find_first_of(" =,") != std::string::npos)
      return "--regions: bad region code " + net::QuoteValue(region, net::kMaxRegionLength);
    // Wider than the uint16_t it ends up in, so the range check sees the real value: 70000 is
    // refused, not cut down by the cast below.
    unsigned port = 0;
    if (!ParseNumber(item.substr(eq + 1), port) || port > 65535)
      return "--regions: bad port for " + region + " (expected 0..65535), got " +
             net::QuoteValue(item.substr(eq + 1));
    for (auto& r : out) {
      if (r.region == region) return "--regions: region " + region + " appears twice";
      // Port 0 may repeat, since each use asks for any free port: "eu=0,us=0" passes,
      // "eu=5000,us=5000" does not.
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

// Overwrites these fields and leaves the rest of options alone. A new limit has to be copied here
// as well, or its option would parse without reaching the RelayOptions.
void PartyRelayArgs::ApplyLimits(RelayOptions& options) const {
  options.maxPeersPerAddress = maxPeersPerAddress;
  options.maxRoomsPerAddress = maxRoomsPerAddress;
  options.lookupBurst = lookupBurst;
  options.lookupsPerMinute = lookupsPerMinute;
  options.addressLookupBurst = addressLookupBurst;
  options.addressLookupsPerMinute = addressLookupsPerMinute;
  options.refusalsPerSecond = refusalsPerSecond;
  options.idleTimeoutSeconds = idleTimeoutSeconds;
  options.helloTimeoutSeconds = helloTimeoutSeconds;
  options.lobbyListBytes = lobbyListBytes;
}

// When an option is repeated the last value wins, as each one stores over the one before. --help
// and --version only set a flag and the loop goes on, so a bad argument after them still yields an
// error.
PartyRelayArgsResult ParsePartyRelayArgs(const std::vector<std::string>& args) {
  PartyRelayArgsResult r;
  bool haveRegions = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one that begins with dashes, and moves i past it
    // so the loop does not read it as an option. On false the error is already set and the caller
    // returns at once.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // Declared ahead of got, which captures it by reference and so quotes what value(v) stored in
    // the meantime.
    std::string v;
    // Appended to the error of a bad value.
    auto got = [&] { return ", not " + net::QuoteValue(v); };
    if (a == "--help" || a == "-h") {
      r.args.showHelp = true;
    } else if (a == "--version") {
      r.args.showVersion = true;
    } else if (a == "--bind") {
      if (!value(v)) return r;
      // An argument can be present yet empty, as "" in a shell gives; value() lets that through.
      if (v.empty()) {
        r.error = "--bind needs an address";
        return r;
      }
      r.args.bindHost = v;
    } else if (a == "--regions") {
      if (!value(v)) return r;
      r.error = ParseRegions(v, r.args.regions);
      if (!r.error.empty()) return r;
      // Reached only after a list was accepted; the check after the loop depends on it.
      haveRegions = true;
    } else if (a == "--auth-secret-file") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = "--auth-secret-file needs a file name";
        return r;
      }
      // Only the name is kept; the file is not opened during parsing.
      r.args.authSecretFile = v;
    } else if (a == "--status-interval") {
      if (!value(v)) return r;
      double s = 0;
      // from_chars reads "inf" and "nan" as doubles, and neither is caught by s <= 0, hence the
      // isfinite test.
      if (!ParseNumber(v, s) || !std::isfinite(s) || s <= 0) {
        r.error = "--status-interval needs a positive number of seconds" + got();
        return r;
      }
      r.args.statusIntervalSeconds = s;
    } else if (a == "--max-peers") {
      if (!value(v)) return r;
      size_t n = 0;
      // ENet creates no host with more peers than this constant. Zero is refused here, unlike in
      // the per-address options, where it means no cap.
      if (!ParseNumber(v, n) || n == 0 || n > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        r.error = "--max-peers needs a number from 1 to " +
                  std::to_string(ENET_PROTOCOL_MAXIMUM_PEER_ID) + got();
        return r;
      }
      r.args.maxPeersPerPort = n;
    } else if (a == "--peer-timeout-ms") {
      if (!value(v)) return r;
      uint32_t ms = 0;
      // The upper bound is that of uint32_t: 4294967296 already fails in ParseNumber.
      if (!ParseNumber(v, ms) || ms < 100) {
        r.error = "--peer-timeout-ms needs a number of at least 100" + got();
        return r;
      }
      r.args.peerTimeoutMs = ms;
    } else if (a == "--max-peers-per-address") {
      if (!value(v)) return r;
      size_t n = 0;
      if (!ParseNumber(v, n) || n > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        r.error = "--max-peers-per-address needs a number from 0 (no cap) to " +
                  std::to_string(ENET_PROTOCOL_MAXIMUM_PEER_ID) + got();
        return r;
      }
      r.args.maxPeersPerAddress = n;
    } else if (a == "--max-rooms-per-address") {
      if (!value(v)) return r;
      size_t n = 0;
      if (!ParseNumber(v, n) || n > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        r.error = "--max-rooms-per-address needs a number from 0 (no cap) to " +
                  std::to_string(ENET_PROTOCOL_MAXIMUM_PEER_ID) + got();
        return r;
      }
      r.args.maxRoomsPerAddress = n;
    } else if (a == "--lookup-burst" || a == "--lookups-per-minute" ||
               a == "--address-lookup-burst" || a == "--address-lookups-per-minute" ||
               a == "--refusals-per-second") {
      if (!value(v)) return r;
      // The two bursts must be at least 1 while the three rates may be 0: "--lookup-burst 0.5" is
      // refused, "--lookups-per-minute 0.5" is taken.
      bool burst = a == "--lookup-burst" || a == "--address-lookup-burst";
      double n = 0;
      if (!ParseNumber(v, n) || !std::isfinite(n) || n < (burst ? 1 : 0) || n > 1e6) {
        r.error =
            a +
            (burst ? " needs a number from 1 to 1000000" : " needs a number from 0 to 1000000") +
            got();
        return r;
      }
      if (a == "--lookup-burst") r.args.lookupBurst = n;
      if (a == "--lookups-per-minute") r.args.lookupsPerMinute = n;
      if (a == "--address-lookup-burst") r.args.addressLookupBurst = n;
      if (a == "--address-lookups-per-minute") r.args.addressLookupsPerMinute = n;
      if (a == "--refusals-per-second") r.args.refusalsPerSecond = n;
    } else if (a == "--idle-timeout" || a == "--hello-timeout") {
      if (!value(v)) return r;
      double s = 0;
      // Zero is refused, so neither timeout can be switched off from the command line.
      if (!ParseNumber(v, s) || !std::isfinite(s) || s <= 0 || s > 86400) {
        r.error = a + " needs a positive number of seconds (at most 86400)" + got();
        return r;
      }
      (a == "--idle-timeout" ? r.args.idleTimeoutSeconds : r.args.helloTimeoutSeconds) = s;
    } else if (a == "--lobby-list-bytes") {
      if (!value(v)) return r;
      size_t n = 0;
      if (!ParseNumber(v, n) || n < 1024 || n > (1u << 20)) {
        r.error = "--lobby-list-bytes needs a number from 1024 to 1048576" + got();
        return r;
      }
      r.args.lobbyListBytes = n;
    } else {
      // Bare words end up here too, since there are no positional arguments: "eu=27015" without
      // --regions before it is an unknown option.
      r.error = "unknown option " + net::QuoteValue(a) + " (see --help)";
      return r;
    }
  }
  // Help and version must work without a region list, so they waive the requirement.
  if (!haveRegions && !r.args.showHelp && !r.args.showVersion)
    r.error = "--regions is required (see --help)";
  return r;
}

// The defaults in this text are typed by hand, so a change to one in PartyRelayArgs or
// RelayOptions has to be repeated here.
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
         "\n"
         "Limits on hostile peers (players behind one address, a LAN party, a NAT or a\n"
         "carrier's shared address, must still play within them):\n"
         "  --max-peers-per-address N peers one address may have at once (default 64; 0: no\n"
         "                            cap): keeps one address from holding the relay's slots,\n"
         "                            while a party's apps (a link or two each) all fit\n"
         "  --max-rooms-per-address N rooms one address may host at once (default 8; 0: no cap):\n"
         "                            a flood of rooms cannot come from one address\n"
         "  --lookup-burst N          room-name lookups (joins, named browses, room creation)\n"
         "                            one link may make at once (default 10): slows a brute\n"
         "                            force on room codes\n"
         "  --lookups-per-minute N    and how many more it gets a minute (default 6); a name\n"
         "                            that does not exist costs two, a room found nothing\n"
         "  --address-lookup-burst N  the same for all links of one address (default 20)\n"
         "  --address-lookups-per-minute N\n"
         "                            (default 6)\n"
         "  --refusals-per-second N   refused lookups the whole relay answers a second\n"
         "                            (default 20); past it, and on a second refusal in a row,\n"
         "                            a link is dropped instead: a flood costs bounded answers\n"
         "  --hello-timeout SECONDS   drop a peer that says no Hello this long (default 10)\n"
         "  --idle-timeout SECONDS    drop a peer that says Hello and joins nothing (default 30)\n"
         "  --lobby-list-bytes N      bytes of listings one lobby answer holds (default 65536);\n"
         "                            a matchmaking browse gets the rooms it can join first,\n"
         "                            the longest-waiting first\n"
         "  --version                 print the version and exit\n"
         "  --help                    show this text\n"
         "\n"
         "docs/relay.md says what each limit protects. Stops cleanly on SIGINT or SIGTERM.\n";
}

}  // namespace relay

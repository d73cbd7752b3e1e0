#pragma once

#include <string>
#include <vector>

#include "relay/enet_server.h"

namespace relay {

// What the partyrelay command line asked for.
struct PartyRelayArgs {
  bool showHelp = false;
  bool showVersion = false;
  std::string bindHost = "127.0.0.1";
  std::vector<EnetRegionPort> regions;  // in command-line order
  std::string authSecretFile;
  double statusIntervalSeconds = 60;
  size_t maxPeersPerPort = 1024;
  uint32_t peerTimeoutMs = 10000;
  // Hostile-peer limits (RelayOptions); the defaults are RelayOptions' own.
  size_t maxPeersPerAddress = RelayOptions{}.maxPeersPerAddress;  // 0: no cap
  size_t maxRoomsPerAddress = RelayOptions{}.maxRoomsPerAddress;  // 0: no cap
  double lookupBurst = RelayOptions{}.lookupBurst;
  double lookupsPerMinute = RelayOptions{}.lookupsPerMinute;
  double addressLookupBurst = RelayOptions{}.addressLookupBurst;
  double addressLookupsPerMinute = RelayOptions{}.addressLookupsPerMinute;
  double refusalsPerSecond = RelayOptions{}.refusalsPerSecond;
  double idleTimeoutSeconds = RelayOptions{}.idleTimeoutSeconds;
  double helloTimeoutSeconds = RelayOptions{}.helloTimeoutSeconds;
  size_t lobbyListBytes = RelayOptions{}.lobbyListBytes;

  // These limits on a RelayOptions.
  void ApplyLimits(RelayOptions& options) const;
};

struct PartyRelayArgsResult {
  PartyRelayArgs args;
  std::string error;  // empty when the line parsed
};

// args excludes the program name. "--regions eu=27015,us=27016"; a port of 0 takes any free one.
PartyRelayArgsResult ParsePartyRelayArgs(const std::vector<std::string>& args);
std::string PartyRelayHelpText();

}  // namespace relay

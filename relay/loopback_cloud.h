#pragma once

// The in-process loopback cloud: the relay logic (RelayServer) behind a transport that lives in
// one process, on a virtual clock. Tests make one cloud, hand its Transport to several
// engine::App peers (net::NetworkConfig::SetTransport) and step the Apps and the cloud in turn:
//
//   relay::LoopbackCloud cloud({{"eu", 20}, {"us", 80}});
//   net::NetworkConfig::Of(app).SetTransport(cloud.Transport());
//   for (...) { host.Step(dt); client.Step(dt); cloud.Advance(dt); }
//
// Each region has a set ping (the link's round trip) and a loss rate for unreliable packets;
// reliable packets arrive once and in order. A region can be taken down: its links then end
// with the transport reason Timeout.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/transport.h"
#include "relay/relay_server.h"

namespace relay {

struct LoopbackRegion {
  std::string code;
  double pingMs = 0;
  double loss = 0;  // probability that an unreliable packet is lost, each way
};

struct LoopbackOptions {
  RelayOptions relay;
  uint64_t seed = 1;
  // A link to a region that is down fails after this long; a live link to a region that goes
  // down ends after this long.
  double timeoutSeconds = 2.0;
  // The address every link comes from, for the relay's per-address limits; empty: none.
  std::string address;
};

class LoopbackCloud {
 public:
  explicit LoopbackCloud(std::vector<LoopbackRegion> regions, LoopbackOptions options = {});
  ~LoopbackCloud();
  LoopbackCloud(const LoopbackCloud&) = delete;
  LoopbackCloud& operator=(const LoopbackCloud&) = delete;

  // The transport for the Apps; all share this cloud.
  std::shared_ptr<net::Transport> Transport() const;

  // Moves the virtual clock on and delivers what is due.
  void Advance(double dt);
  double Now() const;

  RelayServer& Relay();
  void SetRegionPing(const std::string& region, double pingMs);
  void SetRegionLoss(const std::string& region, double loss);
  // A region that is down drops its traffic; its links end with Timeout.
  void SetRegionDown(const std::string& region, bool down);

  struct Stats {
    uint64_t packetsToRelay = 0;
    uint64_t bytesToRelay = 0;
    uint64_t packetsToLinks = 0;
    uint64_t bytesToLinks = 0;
    uint64_t lost = 0;
  };
  const Stats& GetStats() const;
  // Links open now (connecting or connected).
  size_t OpenLinks() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace relay

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "relay/enet_host.h"
#include "relay/relay_server.h"

namespace relay {

struct EnetRegionPort {
  // Region served on this port; empty serves every region a Hello names.
  std::string region;
  uint16_t port = 0;  // 0: any free port
};

struct EnetServerOptions {
  std::string bindHost = "127.0.0.1";
  std::vector<EnetRegionPort> ports;
  size_t peersPerPort = 1024;
  // ENet drops a peer that acknowledges nothing for between min and max (ms).
  uint32_t timeoutMinMs = 5000;
  uint32_t timeoutMaxMs = 10000;
  RelayOptions relay;
};

// Counters of the ENet side, next to the relay logic's own.
struct EnetServerStats {
  uint64_t droppedBadChannel = 0;   // packets on a channel we do not use
  uint64_t droppedWrongRegion = 0;  // Hellos naming another port's region
};

// The relay logic served over ENet/UDP: one socket per region port, one RelayServer for all.
// Single-threaded: Poll() services every socket, feeds the logic and flushes its answers.
class EnetRelayServer : public RelayOutput {
 public:
  // Null (with an error text) when a port cannot be bound.
  static std::unique_ptr<EnetRelayServer> Create(
      EnetServerOptions options, std::string& error,
      std::shared_ptr<SessionDirectory> directory = nullptr);
  ~EnetRelayServer() override;

  // Services every socket, waiting up to waitMs for traffic when there is none.
  void Poll(uint32_t waitMs = 0);
  // Disconnects every peer and gives the disconnects up to waitMs to go out.
  void Shutdown(uint32_t waitMs = 200);

  uint16_t Port(size_t index) const { return hosts_[index].host->Port(); }
  size_t PortCount() const { return hosts_.size(); }
  const std::string& PortRegion(size_t index) const { return hosts_[index].region; }
  RelayServer& Logic() { return *logic_; }
  const RelayStats& Stats() const { return logic_->Stats(); }
  const EnetServerStats& DriverStats() const { return driverStats_; }
  // Seconds since the server was made (the clock the logic sees).
  double Now() const;

  // RelayOutput
  void Send(PeerId peer, net::Channel channel, std::span<const uint8_t> data) override;
  void SendToMany(std::span<const PeerId> peers, net::Channel channel,
                  std::span<const uint8_t> data) override;
  void Disconnect(PeerId peer, net::DisconnectCode code) override;
  size_t QueuedBytes(PeerId peer) const override;

 private:
  struct PortHost {
    std::string region;
    std::unique_ptr<EnetHost> host;
  };
  struct PeerEntry {
    ENetPeer* peer = nullptr;
    size_t port = 0;
    bool helloSeen = false;
    // QueuedBytes walks ENet's queues once per Poll and adds what was sent since.
    mutable uint64_t queuedGeneration = 0;
    mutable size_t queuedBase = 0;
    mutable size_t sentSinceWalk = 0;
  };

  explicit EnetRelayServer(EnetServerOptions options);
  void HandleEvent(size_t port, ENetEvent& event);
  void ReportOversized();
  bool CheckHelloRegion(PeerEntry& entry, std::span<const uint8_t> data);
  void Forget(PeerId id);
  PeerEntry* Find(PeerId id);
  const PeerEntry* Find(PeerId id) const;

  EnetServerOptions options_;
  std::vector<PortHost> hosts_;
  std::unique_ptr<RelayServer> logic_;
  std::unordered_map<PeerId, PeerEntry> peers_;
  PeerId nextPeer_ = 1;
  uint64_t generation_ = 1;
  std::chrono::steady_clock::time_point start_;
  EnetServerStats driverStats_;
  // Oversized packets ENet saw during a service call: (peer, bytes).
  std::vector<std::pair<PeerId, size_t>> oversized_;
};

}  // namespace relay

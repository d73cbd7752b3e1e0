#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/cloud_settings.h"
#include "net/transport.h"
#include "relay/enet_host.h"

namespace relay {

// Time-outs of an ENet link, in milliseconds.
struct EnetLinkOptions {
  uint32_t connectTimeoutMs = 5000;
  // ENet drops a peer that acknowledges nothing for between min and max.
  uint32_t timeoutMinMs = 5000;
  uint32_t timeoutMaxMs = 10000;
  // Data queued to the relay beyond this makes Send refuse.
  size_t maxQueuedBytes = 8u << 20;
};

// What went through a link's socket: UDP payloads (ENet's own headers included) and datagrams.
struct EnetLinkTraffic {
  uint64_t bytesSent = 0;
  uint64_t bytesReceived = 0;
  uint64_t packetsSent = 0;
  uint64_t packetsReceived = 0;
};

// One ENet connection (its own UDP socket) to a region's relay endpoint.
// Channel 0 is reliable and ordered, channel 1 unreliable. The acknowledgements of the data a
// round of polls takes in wait for the next Flush, so they ride in one datagram with what the
// frame sends instead of going out in one of their own; a round of polls with no Flush since the
// last sends them first.
class EnetClientLink : public net::ClientLink {
 public:
  EnetClientLink(net::RegionEndpoint endpoint, EnetLinkOptions options = {});
  ~EnetClientLink() override;

  void Connect() override;
  bool Send(net::Channel channel, std::span<const uint8_t> data) override;
  void Flush() override;
  bool Poll(net::TransportEvent& out) override;
  void Disconnect() override;

  net::LinkState State() const override { return state_; }
  double RttSeconds() const override;
  const std::string& Region() const override { return endpoint_.region; }
  // Since Connect; zero once the link is closed.
  EnetLinkTraffic Traffic() const;

 private:
  using Clock = std::chrono::steady_clock;

  struct HeldAck {
    ENetProtocolCommandHeader command;  // sequence number in host order
    uint16_t sentTime;
  };
  // ENet's hook on each datagram it reads, before it handles it.
  static int ENET_CALLBACK HoldAcknowledgements(ENetHost* host, ENetEvent* event);
  void HoldAcknowledgementsOf(ENetHost& host);
  void QueueHeldAcknowledgements();

  void Fail(net::TransportEvent::Type type, net::NetDisconnectReason reason,
            net::DisconnectCode code = net::DisconnectCode::None);
  void Close();
  void NoteTraffic();

  net::RegionEndpoint endpoint_;
  EnetLinkOptions options_;
  std::unique_ptr<EnetHost> host_;
  ENetPeer* peer_ = nullptr;
  net::LinkState state_ = net::LinkState::Idle;
  Clock::time_point connectDeadline_{};
  // Last time the peer showed it was alive (ENet's clock, ms), to tell a timeout apart.
  uint32_t lastHeard_ = 0;
  // Events found outside Poll (a failed Connect) wait here.
  std::deque<net::TransportEvent> pending_;
  std::vector<HeldAck> heldAcks_;
  bool polling_ = false;  // in a round of polls (until one finds nothing)
};

// The relay cloud over ENet/UDP, one endpoint per region.
class EnetTransport : public net::Transport {
 public:
  explicit EnetTransport(net::CloudSettings settings, EnetLinkOptions options = {});

  std::vector<std::string> Regions() const override;
  std::unique_ptr<net::ClientLink> Open(const std::string& region) override;

  const net::CloudSettings& Settings() const { return settings_; }

 private:
  net::CloudSettings settings_;
  EnetLinkOptions options_;
};

}  // namespace relay

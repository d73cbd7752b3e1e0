#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace relay {

// "a.b.c.d" or a host name -> ENet address. Returns an error text or "".
std::string MakeEnetAddress(const std::string& host, uint16_t port, ENetAddress& out);
// "a.b.c.d:port", for logs.
std::string EnetAddressText(const ENetAddress& address);
// "a.b.c.d": where a peer comes from, without its port.
std::string EnetIpText(const ENetAddress& address);

// Deletes a received packet.
struct EnetPacketDeleter {
  void operator()(ENetPacket* packet) const {
    if (packet) enet_packet_destroy(packet);
  }
};
using EnetPacketPtr = std::unique_ptr<ENetPacket, EnetPacketDeleter>;

// Owns one ENet host (one UDP socket and its peers).
class EnetHost {
 public:
  struct Options {
    // Address to bind; empty makes a client host on an ephemeral port.
    std::string bindHost;
    uint16_t bindPort = 0;  // 0 with a bindHost: any free port
    size_t peerLimit = 1;
    size_t channelLimit = 2;
    // Largest packet sent or received; ENet refuses (and does not acknowledge) bigger ones.
    size_t maxPacketBytes = ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE;
    // Bytes one peer's packets may hold while they wait to be taken or reassembled.
    size_t maxWaitingBytes = ENET_HOST_DEFAULT_MAXIMUM_WAITING_DATA;
    // Peers one IP address may have on this host (0: ENet's default, no cap). A connect past
    // it gets no answer.
    size_t peersPerAddress = 0;
  };

  // Null (and an error text) when the socket cannot be made or bound.
  static std::unique_ptr<EnetHost> Create(const Options& options, std::string& error);
  ~EnetHost();
  EnetHost(const EnetHost&) = delete;
  EnetHost& operator=(const EnetHost&) = delete;

  ENetHost* Raw() const { return host_; }
  // The bound UDP port.
  uint16_t Port() const { return host_->address.port; }

  ENetPeer* Connect(const ENetAddress& address, size_t channels, uint32_t data);
  // Sends, receives and takes the next event, waiting up to timeoutMs for one.
  // False when there is none (or the socket failed).
  bool Service(ENetEvent& event, uint32_t timeoutMs = 0);
  void Flush() { enet_host_flush(host_); }

  // Queues a copy of data to a peer; false when ENet refuses it.
  static bool Send(ENetPeer* peer, uint8_t channel, std::span<const uint8_t> data, bool reliable);
  // Queues one shared packet to a peer (ENet counts the references); false when refused.
  static bool SendPacket(ENetPeer* peer, uint8_t channel, ENetPacket* packet);
  static ENetPacket* MakePacket(std::span<const uint8_t> data, bool reliable);
  // Payload bytes queued to a peer and not yet acknowledged (waiting or in flight).
  static size_t QueuedBytes(const ENetPeer* peer);
  // Index of a peer in its host's peer table.
  size_t PeerIndex(const ENetPeer* peer) const { return static_cast<size_t>(peer - host_->peers); }

  // Called (during Service) once for each packet a connected peer begins to send whose whole
  // size passes maxPacketBytes: ENet drops such a packet's fragments without a word, so this is
  // the only place it shows. Empty: not watched.
  using OversizedHandler = std::function<void(ENetPeer* peer, size_t bytes)>;
  void WatchOversized(OversizedHandler handler);
  // Reads one received datagram; used by the watch.
  void InspectDatagram(std::span<const uint8_t> datagram, const ENetAddress& from);

 private:
  explicit EnetHost(ENetHost* host) : host_(host) {}
  ENetHost* host_;
  OversizedHandler oversized_;
  // The last oversized packet reported per peer (channel and start sequence), so resends of
  // its first fragment count once.
  std::unordered_map<const ENetPeer*, uint32_t> lastOversized_;
};

}  // namespace relay

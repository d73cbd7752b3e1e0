/*
 * Wraps an ENet host: it resolves addresses, creates and destroys the socket, and sends and counts
 * packets. It can also watch for packets over the size limit. For that, WatchOversized enters the
 * host in a process-wide table and installs an intercept callback; ENet calls it for each datagram
 * during Service, and it finds the wrapper in the table and lets InspectDatagram walk the
 * commands. The table has a mutex, but a host itself has no lock, so its calls must not overlap
 * with each other or with its destruction.
 */
#include "relay/enet_host.h"

#include <arpa/inet.h>
#include <enet/protocol.h>

#include <cstddef>
#include <cstring>
#include <mutex>

namespace relay {
namespace {

// Hosts whose datagrams are watched, for ENet's intercept callback (which gets no context).
std::mutex& WatchedMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<const ENetHost*, EnetHost*>& Watched() {
  // Access this just while holding WatchedMutex, since hosts on different threads share it.
  static std::unordered_map<const ENetHost*, EnetHost*> hosts;
  return hosts;
}

int ENET_CALLBACK Intercept(ENetHost* raw, ENetEvent*) {
  EnetHost* host = nullptr;
  {
    // The lock covers the lookup alone, so a handler may call WatchOversized without deadlock. The
    // pointer is used after unlocking, so the host must not be destroyed meanwhile.
    std::lock_guard lock(WatchedMutex());
    auto it = Watched().find(raw);
    if (it != Watched().end()) host = it->second;
  }
  if (host && raw->receivedData)
    host->InspectDatagram({raw->receivedData, raw->receivedDataLength}, raw->receivedAddress);
  return 0;  // ENet goes on with the datagram as usual
}

template <class T>
T Load(std::span<const uint8_t> data, size_t at) {
  T v;
  // Copies because the position may be unaligned. The caller must have checked that a whole T fits
  // at that offset; its fields stay in network byte order.
  std::memcpy(&v, data.data() + at, sizeof v);
  return v;
}

size_t ListBytes(const ENetList& list) {
  size_t total = 0;
  // ENet's list macros want a mutable list; walking does not change it.
  ENetList& l = const_cast<ENetList&>(list);
  for (ENetListIterator it = enet_list_begin(&l); it != enet_list_end(&l);
       it = enet_list_next(it)) {
    // The list node is the first member of ENetOutgoingCommand, which makes this cast valid.
    auto* command = reinterpret_cast<const ENetOutgoingCommand*>(it);
    // Commands without a packet, such as pings, count nothing. A fragmented packet counts piece by
    // piece, so 3000 bytes split over several commands still add up to 3000.
    if (command->packet) total += command->fragmentLength;
  }
  return total;
}

}  // namespace

std::string MakeEnetAddress(const std::string& host, uint16_t port, ENetAddress& out) {
  out = {};
  out.port = port;
  if (host.empty()) return "no host given";
  // A numeric address is tried first because it needs no lookup; resolving a name below can block.
  if (enet_address_set_host_ip(&out, host.c_str()) == 0) return "";
  if (enet_address_set_host(&out, host.c_str()) == 0) return "";
  return "cannot resolve host \"" + host + "\"";
}

std::string EnetAddressText(const ENetAddress& address) {
  char ip[64] = {};
  if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0)
    return "?:" + std::to_string(address.port);
  return std::string(ip) + ":" + std::to_string(address.port);
}

std::string EnetIpText(const ENetAddress& address) {
  char ip[64] = {};
  if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0) return "?";
  return ip;
}

std::unique_ptr<EnetHost> EnetHost::Create(const Options& options, std::string& error) {
  // Idempotent and free on POSIX systems; a process never needs the matching deinitialize.
  if (enet_initialize() != 0) {
    error = "ENet failed to initialise";
    return nullptr;
  }
  ENetAddress address{};
  const ENetAddress* bind = nullptr;
  // Without a bind host, bind stays null and bindPort is ignored.
  if (!options.bindHost.empty()) {
    std::string fault = MakeEnetAddress(options.bindHost, options.bindPort, address);
    if (!fault.empty()) {
      error = fault;
      return nullptr;
    }
    bind = &address;
  }
  // The two zeros leave incoming and outgoing bandwidth unlimited.
  ENetHost* host = enet_host_create(bind, options.peerLimit, options.channelLimit, 0, 0);
  if (!host) {
    error = bind ? "cannot bind UDP " + EnetAddressText(address) : "cannot create a UDP socket";
    return nullptr;
  }
  // Limits are set after creation because enet_host_create fills in ENet's defaults.
  host->maximumPacketSize = options.maxPacketBytes;
  host->maximumWaitingData = options.maxWaitingBytes;
  if (options.peersPerAddress) host->duplicatePeers = options.peersPerAddress;
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<EnetHost>(new EnetHost(host));
}

EnetHost::~EnetHost() {
  // The entry must go before the host does: a later ENetHost at the same address would otherwise
  // find this dead wrapper.
  if (oversized_) {
    std::lock_guard lock(WatchedMutex());
    Watched().erase(host_);
  }
  enet_host_destroy(host_);
}

void EnetHost::WatchOversized(OversizedHandler handler) {
  oversized_ = std::move(handler);
  std::lock_guard lock(WatchedMutex());
  if (oversized_) {
    Watched()[host_] = this;
    // ENet has one intercept slot per host, so this replaces a hook set by someone else, and an
    // empty handler clears the slot.
    host_->intercept = Intercept;
  } else {
    Watched().erase(host_);
    host_->intercept = nullptr;
  }
}

void EnetHost::InspectDatagram(std::span<const uint8_t> data, const ENetAddress& from) {
  // The flags and the peer id take up the first two bytes.
  if (data.size() < 2) return;
  uint16_t header = ntohs(Load<uint16_t>(data, 0));
  uint16_t flags = header & ENET_PROTOCOL_HEADER_FLAG_MASK;
  uint16_t peerId = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  // Compressed or checksummed datagrams are not ours to read (we use neither); connects name
  // no peer yet.
  if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) || host_->checksum ||
      peerId >= host_->peerCount)
    return;
  ENetPeer* peer = &host_->peers[peerId];
  // The peer id comes from the datagram itself, so the sender's address and port must match that
  // slot before the commands are attributed to it.
  if (peer->state != ENET_PEER_STATE_CONNECTED || peer->address.host != from.host ||
      peer->address.port != from.port)
    return;
  // The time stamp is optional: commands start at byte 4 with it and at byte 2 without it.
  size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)
                  ? sizeof(ENetProtocolHeader)
                  : offsetof(ENetProtocolHeader, sentTime);
  while (at + sizeof(ENetProtocolCommandHeader) <= data.size()) {
    uint8_t command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
    if (command >= ENET_PROTOCOL_COMMAND_COUNT) return;
    size_t size = enet_protocol_command_size(command);
    // A command cut short ends the walk, so the Load calls below stay within the datagram.
    if (size == 0 || at + size > data.size()) return;
    size_t payload = 0;
    switch (command) {
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
        auto f = Load<ENetProtocolSendFragment>(data, at);
        payload = ntohs(f.dataLength);
        size_t total = ntohl(f.totalLength);
        // Each fragment carries the total length; looking at number 0 alone gives one report per
        // packet rather than one per fragment.
        if (ntohl(f.fragmentNumber) == 0 && total > host_->maximumPacketSize) {
          // Channel in the high half, start sequence in the low: channel 1 with sequence 5 gives
          // 65541.
          uint32_t key =
              static_cast<uint32_t>(f.header.channelID) << 16 | ntohs(f.startSequenceNumber);
          auto [it, fresh] = lastOversized_.try_emplace(peer, key);
          // Fresh means nothing was reported for this peer before. Otherwise a differing key marks
          // a new packet, and an equal one is a resend.
          if (fresh || it->second != key) {
            it->second = key;
            if (oversized_) oversized_(peer, total);
          }
        }
        break;
      }
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        payload = ntohs(Load<ENetProtocolSendReliable>(data, at).dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        payload = ntohs(Load<ENetProtocolSendUnreliable>(data, at).dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        payload = ntohs(Load<ENetProtocolSendUnsequenced>(data, at).dataLength);
        break;
      default:
        break;
    }
    // A payload length running past the end just ends the loop, as the next position is then
    // beyond the data.
    at += size + payload;
  }
}

ENetPeer* EnetHost::Connect(const ENetAddress& address, size_t channels, uint32_t data) {
  // Only starts the handshake, and returns null when no peer slot is free; success shows up later
  // as a CONNECT event from Service.
  return enet_host_connect(host_, &address, channels, data);
}

bool EnetHost::Service(ENetEvent& event, uint32_t timeoutMs) {
  return enet_host_service(host_, &event, timeoutMs) > 0;
}

ENetPacket* EnetHost::MakePacket(std::span<const uint8_t> data, bool reliable) {
  // ENet copies the bytes, so the span need not outlive the call.
  return enet_packet_create(data.data(), data.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

bool EnetHost::SendPacket(ENetPeer* peer, uint8_t channel, ENetPacket* packet) {
  if (!peer || !packet || peer->state != ENET_PEER_STATE_CONNECTED) return false;
  // On failure the packet still belongs to the caller, who must destroy it unless another peer
  // holds a reference.
  return enet_peer_send(peer, channel, packet) == 0;
}

bool EnetHost::Send(ENetPeer* peer, uint8_t channel, std::span<const uint8_t> data, bool reliable) {
  ENetPacket* packet = MakePacket(data, reliable);
  if (!packet) return false;
  if (!SendPacket(peer, channel, packet)) {
    // Not queued, so still ours.
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

size_t EnetHost::QueuedBytes(const ENetPeer* peer) {
  // Sent reliable commands stay listed until acknowledged, so a peer that stops acknowledging sees
  // its total grow.
  return ListBytes(peer->outgoingCommands) + ListBytes(peer->sentReliableCommands);
}

}  // namespace relay

#include "relay/enet_host.h"

namespace relay {
namespace {

size_t ListBytes(const ENetList& list) {
  size_t total = 0;
  // ENet's list macros want a mutable list; walking does not change it.
  ENetList& l = const_cast<ENetList&>(list);
  for (ENetListIterator it = enet_list_begin(&l); it != enet_list_end(&l);
       it = enet_list_next(it)) {
    auto* command = reinterpret_cast<const ENetOutgoingCommand*>(it);
    if (command->packet) total += command->fragmentLength;
  }
  return total;
}

}  // namespace

std::string MakeEnetAddress(const std::string& host, uint16_t port, ENetAddress& out) {
  out = {};
  out.port = port;
  if (host.empty()) return "no host given";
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
  if (!options.bindHost.empty()) {
    std::string fault = MakeEnetAddress(options.bindHost, options.bindPort, address);
    if (!fault.empty()) {
      error = fault;
      return nullptr;
    }
    bind = &address;
  }
  ENetHost* host = enet_host_create(bind, options.peerLimit, options.channelLimit, 0, 0);
  if (!host) {
    error = bind ? "cannot bind UDP " + EnetAddressText(address) : "cannot create a UDP socket";
    return nullptr;
  }
  host->maximumPacketSize = options.maxPacketBytes;
  host->maximumWaitingData = options.maxWaitingBytes;
  if (options.peersPerAddress) host->duplicatePeers = options.peersPerAddress;
  return std::unique_ptr<EnetHost>(new EnetHost(host));
}

EnetHost::~EnetHost() {
  enet_host_destroy(host_);
}

ENetPeer* EnetHost::Connect(const ENetAddress& address, size_t channels, uint32_t data) {
  return enet_host_connect(host_, &address, channels, data);
}

bool EnetHost::Service(ENetEvent& event, uint32_t timeoutMs) {
  return enet_host_service(host_, &event, timeoutMs) > 0;
}

ENetPacket* EnetHost::MakePacket(std::span<const uint8_t> data, bool reliable) {
  return enet_packet_create(data.data(), data.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

bool EnetHost::SendPacket(ENetPeer* peer, uint8_t channel, ENetPacket* packet) {
  if (!peer || !packet || peer->state != ENET_PEER_STATE_CONNECTED) return false;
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
  return ListBytes(peer->outgoingCommands) + ListBytes(peer->sentReliableCommands);
}

}  // namespace relay

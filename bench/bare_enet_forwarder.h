#pragma once

// A forwarder without relay logic, on plain ENet, the yardstick for partyrelay. A peer's first
// packet is 'H' or 'C' and its room's name; later packets from the room's host go as they are
// to the room's clients, and a client's go to the host.

#include <enet/enet.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace bench {

class BareEnetForwarder {
 public:
  explicit BareEnetForwarder(size_t peerLimit) {
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    host_ = enet_host_create(&address, peerLimit, 2, 0, 0);
  }
  ~BareEnetForwarder() {
    if (host_) enet_host_destroy(host_);
  }
  BareEnetForwarder(const BareEnetForwarder&) = delete;
  BareEnetForwarder& operator=(const BareEnetForwarder&) = delete;

  bool Ok() const { return host_ != nullptr; }
  uint16_t Port() const { return host_->address.port; }

  // Handles what arrives within waitMs, then sends what it queued.
  void Service(uint32_t waitMs) {
    ENetEvent e;
    if (enet_host_service(host_, &e, waitMs) <= 0) return;
    do {
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) Leave(e.peer);
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        Forward(e);
        enet_packet_destroy(e.packet);
      }
    } while (enet_host_service(host_, &e, 0) > 0);
    enet_host_flush(host_);
  }
  void Run(const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_relaxed)) Service(1);
  }

 private:
  struct Room {
    ENetPeer* host = nullptr;
    std::vector<ENetPeer*> clients;
  };

  void Forward(const ENetEvent& e) {
    auto it = roomOf_.find(e.peer);
    if (it == roomOf_.end()) {
      if (e.packet->dataLength < 2) return;
      std::string name(reinterpret_cast<const char*>(e.packet->data) + 1, e.packet->dataLength - 1);
      Room& room = rooms_[name];
      if (e.packet->data[0] == 'H')
        room.host = e.peer;
      else
        room.clients.push_back(e.peer);
      roomOf_.emplace(e.peer, std::move(name));
      return;
    }
    Room& room = rooms_[it->second];
    ENetPacket* out = enet_packet_create(e.packet->data, e.packet->dataLength,
                                         e.packet->flags & ENET_PACKET_FLAG_RELIABLE);
    if (e.peer == room.host) {
      for (ENetPeer* p : room.clients) enet_peer_send(p, e.channelID, out);
    } else if (room.host) {
      enet_peer_send(room.host, e.channelID, out);
    }
    if (out->referenceCount == 0) enet_packet_destroy(out);
  }
  void Leave(ENetPeer* peer) {
    auto it = roomOf_.find(peer);
    if (it == roomOf_.end()) return;
    Room& room = rooms_[it->second];
    if (room.host == peer) room.host = nullptr;
    std::erase(room.clients, peer);
    roomOf_.erase(it);
  }

  ENetHost* host_ = nullptr;
  std::unordered_map<ENetPeer*, std::string> roomOf_;
  std::unordered_map<std::string, Room> rooms_;
};

}  // namespace bench

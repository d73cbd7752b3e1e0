#pragma once

// A room of ENet peers for the relay benchmarks: a host and clients on one port of partyrelay
// (relay handshake) or of the bare forwarder (a first packet that names the peer's room).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol.h"
#include "relay/enet_client.h"

namespace bench {

using Clock = std::chrono::steady_clock;

struct RelayBenchPeer {
  std::unique_ptr<relay::EnetClientLink> link;
  std::vector<std::vector<uint8_t>> inbox;
  uint64_t streamed = 0;
  bool connected = false;
  bool lost = false;

  RelayBenchPeer(uint16_t port, relay::EnetLinkOptions options) {
    link = std::make_unique<relay::EnetClientLink>(net::RegionEndpoint{"eu", "127.0.0.1", port},
                                                   options);
    link->Connect();
  }
  // Counts stream packets; keeps the rest for the handshake.
  void Poll(net::MsgType streamType) {
    net::TransportEvent e;
    while (link->Poll(e)) {
      if (e.type == net::TransportEvent::Type::Connected) connected = true;
      if (e.type == net::TransportEvent::Type::Disconnected ||
          e.type == net::TransportEvent::Type::ConnectFailed)
        lost = true;
      if (e.type != net::TransportEvent::Type::Received) continue;
      net::MsgType t;
      if (net::PeekType(e.data, t) && t == streamType)
        ++streamed;
      else if (inbox.size() < 64)
        inbox.push_back(std::move(e.data));
    }
  }
  std::optional<std::vector<uint8_t>> Take(net::MsgType type) {
    for (auto it = inbox.begin(); it != inbox.end(); ++it) {
      net::MsgType t;
      if (net::PeekType(*it, t) && t == type) {
        auto out = std::move(*it);
        inbox.erase(it);
        return out;
      }
    }
    return std::nullopt;
  }
};

// Polls until done() holds or `seconds` pass.
inline bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done,
                      double seconds = 5) {
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    poll();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

struct RelayBenchRoom {
  std::string name;
  bool bare = false;      // the bare forwarder: no relay handshake, packets arrive as sent
  std::string authToken;  // sent in every Hello
  std::vector<std::unique_ptr<RelayBenchPeer>> peers;  // [0] is the host

  // What the host streams arrives as this type.
  net::MsgType StreamType() const { return bare ? net::MsgType::ToAll : net::MsgType::FromHost; }
  void PollAll() {
    for (auto& p : peers) p->Poll(StreamType());
  }
  void Open(uint16_t port, int clients, relay::EnetLinkOptions hostOptions = {}) {
    peers.push_back(std::make_unique<RelayBenchPeer>(port, hostOptions));
    for (int i = 0; i < clients; ++i)
      peers.push_back(std::make_unique<RelayBenchPeer>(port, relay::EnetLinkOptions{}));
  }
  bool Connected() const {
    for (auto& p : peers)
      if (!p->connected) return false;
    return true;
  }
  bool Lost() const {
    for (auto& p : peers)
      if (p->lost) return true;
    return false;
  }
  // Every peer in the room. `poll` services every peer the caller keeps alive meanwhile.
  bool Join(const std::function<void()>& poll) {
    if (bare) {
      for (auto& p : peers) {
        std::string first = name;
        first.insert(first.begin(), p == peers[0] ? 'H' : 'C');
        std::vector<uint8_t> room(first.begin(), first.end());
        p->link->Send(net::Channel::Reliable, room);
      }
      return true;
    }
    for (auto& p : peers)
      p->link->Send(net::Channel::Reliable,
                    net::Encode(net::HelloMsg{net::kProtocolVersion, "eu", authToken}));
    net::CreateSessionMsg create;
    create.name = name;
    peers[0]->link->Send(net::Channel::Reliable, net::Encode(create));
    if (!PollUntil(poll, [&] { return peers[0]->Take(net::MsgType::CreateResult).has_value(); }))
      return false;
    for (size_t i = 1; i < peers.size(); ++i) {
      peers[i]->link->Send(net::Channel::Reliable, net::Encode(net::JoinSessionMsg{name, {}}));
      std::optional<std::vector<uint8_t>> req;
      if (!PollUntil(poll, [&] {
            return (req = peers[0]->Take(net::MsgType::ConnectRequest)).has_value();
          }))
        return false;
      net::ConnectRequestMsg m;
      net::Decode(*req, m);
      peers[0]->link->Send(net::Channel::Reliable,
                           net::Encode(net::ConnectAnswerMsg{m.requestId, true}));
      if (!PollUntil(poll, [&] { return peers[i]->Take(net::MsgType::JoinResult).has_value(); }))
        return false;
    }
    return true;
  }
  // Stream packets the clients got so far.
  uint64_t Streamed() const {
    uint64_t n = 0;
    for (size_t i = 1; i < peers.size(); ++i) n += peers[i]->streamed;
    return n;
  }
};

}  // namespace bench

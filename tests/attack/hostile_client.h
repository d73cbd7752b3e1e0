#pragma once

// A small hostile client for the attack tests: many ENet links from one loopback address (any of
// 127.0.0.0/8, so the relay sees it as its own address), speaking the relay protocol through our
// encoders or sending whatever a test wants. It reads what it is sent, so it is never dropped
// for not reading unless a test stops pumping.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol.h"
#include "relay/enet_host.h"
#include "tests/relay/enet_test_util.h"

namespace attack {

class HostileClient {
 public:
  struct Link {
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool gone = false;
    uint32_t goneCode = 0;
    std::map<net::MsgType, std::vector<std::vector<uint8_t>>> received;
    uint64_t streamed = 0;  // host stream packets, counted and dropped
  };

  HostileClient(const std::string& address, size_t maxLinks) {
    relay::EnetHost::Options o;
    o.bindHost = address;
    o.peerLimit = maxLinks;
    std::string error;
    host_ = relay::EnetHost::Create(o, error);
    error_ = error;
  }
  bool Ok() const { return host_ != nullptr; }
  const std::string& Error() const { return error_; }

  // Opens a link to the relay on 127.0.0.1:port; returns its index.
  int Open(uint16_t port) {
    ENetAddress to{};
    relay::MakeEnetAddress("127.0.0.1", port, to);
    ENetPeer* peer = host_->Connect(to, 2, 0);
    links_.push_back(std::make_unique<Link>());
    links_.back()->peer = peer;
    if (!peer) links_.back()->gone = true;
    if (peer) peer->data = reinterpret_cast<void*>(links_.size());
    return static_cast<int>(links_.size() - 1);
  }

  void Pump() {
    ENetEvent e;
    while (host_->Service(e, 0)) {
      auto index = reinterpret_cast<uintptr_t>(e.peer->data);
      Link* link = index ? links_[index - 1].get() : nullptr;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        relay::EnetPacketPtr packet(e.packet);
        net::MsgType type;
        std::span<const uint8_t> data(packet->data, packet->dataLength);
        if (!link || !net::PeekType(data, type)) continue;
        if (type == net::MsgType::FromHost || type == net::MsgType::VoiceFrom)
          ++link->streamed;
        else
          link->received[type].emplace_back(data.begin(), data.end());
      } else if (e.type == ENET_EVENT_TYPE_CONNECT && link) {
        link->connected = true;
      } else if (e.type == ENET_EVENT_TYPE_DISCONNECT && link) {
        link->gone = true;
        link->goneCode = e.data;
        e.peer->data = nullptr;
      }
    }
    host_->Flush();
  }

  // Pumps until `done` or the time is up; true when done.
  bool Until(const std::function<bool()>& done, double seconds) {
    return relay::test::PumpUntil(
        done, [this] { Pump(); }, seconds);
  }
  void PumpFor(double seconds) {
    Until([] { return false; }, seconds);
  }

  bool Send(int link, const std::vector<uint8_t>& data, bool reliable = true) {
    Link& l = *links_[link];
    if (l.gone || !l.connected) return false;
    return relay::EnetHost::Send(l.peer, reliable ? 0 : 1, data, reliable);
  }

  Link& At(int link) { return *links_[link]; }
  size_t Links() const { return links_.size(); }
  size_t Count(int link, net::MsgType type) { return At(link).received[type].size(); }
  const std::vector<uint8_t>* Last(int link, net::MsgType type) {
    auto& list = At(link).received[type];
    return list.empty() ? nullptr : &list.back();
  }

  // --- The relay protocol, as a client would speak it.
  void Hello(int link, const std::string& token = "", const std::string& region = "eu") {
    Send(link, net::Encode(net::HelloMsg{net::kProtocolVersion, region, token}));
  }
  void Join(int link, const std::string& name) {
    Send(link, net::Encode(net::JoinSessionMsg{name, {'2', '|', '1', '.', '0', '|', '0'}}));
  }
  std::optional<net::JoinResultMsg> LastJoin(int link) {
    net::JoinResultMsg m;
    auto* last = Last(link, net::MsgType::JoinResult);
    if (!last || !net::Decode(*last, m)) return std::nullopt;
    return m;
  }

 private:
  std::unique_ptr<relay::EnetHost> host_;
  std::string error_;
  std::vector<std::unique_ptr<Link>> links_;
};

// A client-to-host payload carrying one RPC call, in the session runner's framing: kind 1, the
// call's length, then the 8-byte header (object, behaviour, flags, RPC index) and the
// arguments.
inline std::vector<uint8_t> RpcCall(uint32_t object, uint8_t behaviour, uint16_t index,
                                    std::span<const uint8_t> args = {}) {
  net::WireWriter call;
  call.U32(object);
  call.U8(behaviour);
  call.U8(0);
  call.U16(index);
  call.Raw(args);
  net::WireWriter payload;
  payload.U8(1);
  payload.Bytes(call.Buffer());
  return net::EncodePayload(net::MsgType::ToHost, payload.Buffer());
}

}  // namespace attack

// Relay forwarding rate over loopback UDP, against a bare ENet forwarder in the same run.
//
// One host and seven clients on 127.0.0.1. The host streams reliable packets as fast as its
// queue allows; the forwarder (in its own thread, as a separate process would be) sends each
// one to every client. Figures: packets delivered to clients per second through partyrelay's
// logic and through a forwarder that only copies, and their ratio; and the forwarding thread's
// CPU time per delivered packet for each, and that ratio.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include <pthread.h>
#include <time.h>
#include <vector>

#include "net/protocol.h"
#include "relay/enet_client.h"
#include "relay/enet_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 7;

// CPU seconds a thread has used so far.
double ThreadCpuSeconds(std::thread& thread) {
  clockid_t id;
  timespec ts{};
  if (pthread_getcpuclockid(thread.native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0)
    return 0;
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

struct Rate {
  double packetsPerSecond = 0;
  double cpuNanosPerPacket = 0;
};
constexpr size_t kPayload = 200;
constexpr size_t kHostQueueBytes = 48 * 1024;

// A forwarder without relay logic: a peer's packets go to every other peer as they are.
class BareForwarder {
 public:
  BareForwarder() {
    std::string error;
    relay::EnetHost::Options o;
    o.bindHost = "127.0.0.1";
    o.peerLimit = 16;
    host_ = relay::EnetHost::Create(o, error);
  }
  uint16_t Port() const { return host_->Port(); }
  void Run(const std::atomic<bool>& stop) {
    ENetEvent e;
    while (!stop.load(std::memory_order_relaxed)) {
      if (!host_->Service(e, 1)) continue;
      do {
        if (e.type == ENET_EVENT_TYPE_CONNECT) peers_.push_back(e.peer);
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) std::erase(peers_, e.peer);
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        relay::EnetPacketPtr in(e.packet);
        ENetPacket* out = relay::EnetHost::MakePacket({in->data, in->dataLength}, true);
        for (ENetPeer* p : peers_)
          if (p != e.peer) relay::EnetHost::SendPacket(p, 0, out);
        if (out->referenceCount == 0) enet_packet_destroy(out);
      } while (host_->Service(e, 0));
      host_->Flush();
    }
  }

 private:
  std::unique_ptr<relay::EnetHost> host_;
  std::vector<ENetPeer*> peers_;
};

struct Peer {
  std::unique_ptr<relay::EnetClientLink> link;
  std::vector<std::vector<uint8_t>> inbox;
  uint64_t streamed = 0;
  bool connected = false;

  Peer(uint16_t port, relay::EnetLinkOptions options) {
    link = std::make_unique<relay::EnetClientLink>(net::RegionEndpoint{"eu", "127.0.0.1", port},
                                                   options);
    link->Connect();
  }
  // Counts stream packets; keeps the rest for the handshake.
  void Poll(net::MsgType streamType) {
    net::TransportEvent e;
    while (link->Poll(e)) {
      if (e.type == net::TransportEvent::Type::Connected) connected = true;
      if (e.type != net::TransportEvent::Type::Received) continue;
      net::MsgType t;
      if (net::PeekType(e.data, t) && t == streamType)
        ++streamed;
      else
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

struct Room {
  std::vector<std::unique_ptr<Peer>> peers;  // [0] is the host
  net::MsgType streamType;

  void PollAll() {
    for (auto& p : peers) p->Poll(streamType);
  }
  bool Until(const std::function<bool()>& done, double seconds = 5) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (Clock::now() > until) return false;
      PollAll();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }
  bool Connect(uint16_t port) {
    // The host's link refuses data past a short queue, so the forwarder, not the host, is
    // the limit.
    relay::EnetLinkOptions hostOptions;
    hostOptions.maxQueuedBytes = kHostQueueBytes;
    peers.push_back(std::make_unique<Peer>(port, hostOptions));
    for (int i = 0; i < kClients; ++i)
      peers.push_back(std::make_unique<Peer>(port, relay::EnetLinkOptions{}));
    return Until([&] {
      for (auto& p : peers)
        if (!p->connected) return false;
      return true;
    });
  }
  // Relay handshake: Hello, the host creates a room, every client joins.
  bool Join() {
    for (auto& p : peers)
      p->link->Send(net::Channel::Reliable,
                    net::Encode(net::HelloMsg{net::kProtocolVersion, "eu", ""}));
    net::CreateSessionMsg create;
    create.name = "BENCH";
    peers[0]->link->Send(net::Channel::Reliable, net::Encode(create));
    if (!Until([&] { return peers[0]->Take(net::MsgType::CreateResult).has_value(); }))
      return false;
    for (int i = 1; i <= kClients; ++i) {
      peers[i]->link->Send(net::Channel::Reliable, net::Encode(net::JoinSessionMsg{"BENCH", {}}));
      std::optional<std::vector<uint8_t>> req;
      if (!Until([&] { return (req = peers[0]->Take(net::MsgType::ConnectRequest)).has_value(); }))
        return false;
      net::ConnectRequestMsg m;
      net::Decode(*req, m);
      peers[0]->link->Send(net::Channel::Reliable,
                           net::Encode(net::ConnectAnswerMsg{m.requestId, true}));
      if (!Until([&] { return peers[i]->Take(net::MsgType::JoinResult).has_value(); }))
        return false;
    }
    return true;
  }
  // Streams for `seconds`; returns stream packets the clients got per second and the
  // forwarding thread's CPU time per packet delivered.
  Rate Stream(double seconds, std::thread& forwarder) {
    std::vector<uint8_t> packet =
        net::EncodePayload(net::MsgType::ToAll, std::vector<uint8_t>(kPayload, 7));
    Peer& host = *peers[0];
    auto count = [&] {
      uint64_t n = 0;
      for (int i = 1; i <= kClients; ++i) n += peers[i]->streamed;
      return n;
    };
    // Warm up, then measure.
    for (int phase = 0; phase < 2; ++phase) {
      uint64_t before = count();
      double cpuBefore = ThreadCpuSeconds(forwarder);
      auto start = Clock::now();
      auto until = start + std::chrono::duration<double>(phase == 0 ? 0.2 : seconds);
      while (Clock::now() < until) {
        for (int k = 0; k < 16 && host.link->Send(net::Channel::Reliable, packet); ++k) {
        }
        host.link->Flush();
        PollAll();
      }
      if (phase == 1) {
        double cpu = ThreadCpuSeconds(forwarder) - cpuBefore;
        uint64_t delivered = count() - before;
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        return {delivered / wall, delivered ? cpu * 1e9 / delivered : 0};
      }
    }
    return {};
  }
};

}  // namespace

// Streams through partyrelay's logic and through the bare forwarder, alternately, in one run.
static void BM_RelayForwardingVsBareEnet(benchmark::State& state) {
  double relayRate = 0, bareRate = 0, relayCpu = 0, bareCpu = 0;
  int rounds = 0;
  for (auto _ : state) {
    {
      relay::EnetServerOptions o;
      o.ports = {{"eu", 0}};
      o.relay.regions = {"eu"};
      // The bench host streams far past a real host's budget to measure forwarding cost: the
      // budget is still kept and charged, but set so high that it never holds anything back.
      o.relay.hostBudget = {1e9, 1e9, 1e12, 1e12, 1u << 20, 1u << 30};
      std::string error;
      auto server = relay::EnetRelayServer::Create(o, error);
      if (!server) {
        state.SkipWithError(error.c_str());
        return;
      }
      std::atomic<bool> stop{false};
      std::thread thread([&] {
        while (!stop.load(std::memory_order_relaxed)) server->Poll(1);
      });
      Room room{{}, net::MsgType::FromHost};
      bool ok = room.Connect(server->Port(0)) && room.Join();
      Rate rate = ok ? room.Stream(1.0, thread) : Rate{};
      stop = true;
      thread.join();
      if (!ok) {
        state.SkipWithError("relay handshake failed");
        return;
      }
      relayRate += rate.packetsPerSecond;
      relayCpu += rate.cpuNanosPerPacket;
    }
    {
      BareForwarder bare;
      std::atomic<bool> stop{false};
      std::thread thread([&] { bare.Run(stop); });
      Room room{{}, net::MsgType::ToAll};
      bool ok = room.Connect(bare.Port());
      Rate rate = ok ? room.Stream(1.0, thread) : Rate{};
      stop = true;
      thread.join();
      if (!ok) {
        state.SkipWithError("bare forwarder connect failed");
        return;
      }
      bareRate += rate.packetsPerSecond;
      bareCpu += rate.cpuNanosPerPacket;
    }
    ++rounds;
  }
  relayRate /= rounds;
  bareRate /= rounds;
  relayCpu /= rounds;
  bareCpu /= rounds;
  state.counters["relay_pkts_per_s"] = relayRate;
  state.counters["bare_pkts_per_s"] = bareRate;
  state.counters["ratio"] = bareRate > 0 ? relayRate / bareRate : 0;
  state.counters["relay_cpu_ns_per_pkt"] = relayCpu;
  state.counters["bare_cpu_ns_per_pkt"] = bareCpu;
  state.counters["cpu_ratio"] = bareCpu > 0 ? relayCpu / bareCpu : 0;
  std::printf("relay forwarding: %.0f packets/s delivered, bare ENet: %.0f packets/s, ratio %.3f\n",
              relayRate, bareRate, bareRate > 0 ? relayRate / bareRate : 0);
  std::printf("CPU per packet delivered: relay %.0f ns, bare ENet %.0f ns, ratio %.3f\n", relayCpu,
              bareCpu, bareCpu > 0 ? relayCpu / bareCpu : 0);
}
BENCHMARK(BM_RelayForwardingVsBareEnet)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

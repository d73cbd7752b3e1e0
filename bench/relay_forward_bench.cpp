// Relay forwarding rate over loopback UDP, against a bare ENet forwarder in the same run.
//
// One host and seven clients on 127.0.0.1. The host streams reliable packets as fast as its
// queue allows; the forwarder (in its own thread, as a separate process would be) sends each
// one to every client. Figures: packets delivered to clients per second through partyrelay's
// logic and through a forwarder that only copies, and their ratio.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bare_enet_forwarder.h"
#include "bench/relay_bench_room.h"
#include "net/protocol.h"
#include "relay/enet_server.h"

namespace {

using bench::Clock;
constexpr int kClients = 7;
constexpr size_t kPayload = 200;
constexpr size_t kHostQueueBytes = 48 * 1024;

// Connects a room of one host and kClients and joins it.
bool OpenRoom(bench::RelayBenchRoom& room, uint16_t port) {
  // The host's link refuses data past a short queue, so the forwarder, not the host, is the
  // limit.
  relay::EnetLinkOptions hostOptions;
  hostOptions.maxQueuedBytes = kHostQueueBytes;
  room.Open(port, kClients, hostOptions);
  auto poll = [&] { room.PollAll(); };
  return bench::PollUntil(poll, [&] { return room.Connected(); }) && room.Join(poll);
}

// Streams for `seconds`; returns stream packets the clients got per second.
double Stream(bench::RelayBenchRoom& room, double seconds) {
  std::vector<uint8_t> packet =
      net::EncodePayload(net::MsgType::ToAll, std::vector<uint8_t>(kPayload, 7));
  bench::RelayBenchPeer& host = *room.peers[0];
  // Warm up, then measure.
  for (int phase = 0; phase < 2; ++phase) {
    uint64_t before = room.Streamed();
    auto start = Clock::now();
    auto until = start + std::chrono::duration<double>(phase == 0 ? 0.2 : seconds);
    while (Clock::now() < until) {
      for (int k = 0; k < 16 && host.link->Send(net::Channel::Reliable, packet); ++k) {
      }
      host.link->Flush();
      room.PollAll();
    }
    if (phase == 1)
      return (room.Streamed() - before) /
             std::chrono::duration<double>(Clock::now() - start).count();
  }
  return 0;
}

}  // namespace

// Streams through partyrelay's logic and through the bare forwarder, alternately, in one run.
static void BM_RelayForwardingVsBareEnet(benchmark::State& state) {
  double relayRate = 0, bareRate = 0;
  int rounds = 0;
  for (auto _ : state) {
    {
      relay::EnetServerOptions o;
      o.ports = {{"eu", 0}};
      o.relay.regions = {"eu"};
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
      bench::RelayBenchRoom room{"BENCH"};
      bool ok = OpenRoom(room, server->Port(0));
      double rate = ok ? Stream(room, 1.0) : 0;
      stop = true;
      thread.join();
      if (!ok) {
        state.SkipWithError("relay handshake failed");
        return;
      }
      relayRate += rate;
    }
    {
      bench::BareEnetForwarder bare(16);
      std::atomic<bool> stop{false};
      std::thread thread([&] { bare.Run(stop); });
      bench::RelayBenchRoom room{"BENCH", true};
      bool ok = OpenRoom(room, bare.Port());
      double rate = ok ? Stream(room, 1.0) : 0;
      stop = true;
      thread.join();
      if (!ok) {
        state.SkipWithError("bare forwarder connect failed");
        return;
      }
      bareRate += rate;
    }
    ++rounds;
  }
  relayRate /= rounds;
  bareRate /= rounds;
  state.counters["relay_pkts_per_s"] = relayRate;
  state.counters["bare_pkts_per_s"] = bareRate;
  state.counters["ratio"] = bareRate > 0 ? relayRate / bareRate : 0;
  std::printf("relay forwarding: %.0f packets/s delivered, bare ENet: %.0f packets/s, ratio %.3f\n",
              relayRate, bareRate, bareRate > 0 ? relayRate / bareRate : 0);
}
BENCHMARK(BM_RelayForwardingVsBareEnet)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

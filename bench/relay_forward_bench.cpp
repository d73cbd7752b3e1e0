// Relay forwarding rate over loopback UDP, against a bare ENet forwarder in the same run.
//
// One host and seven clients on 127.0.0.1. The host streams reliable packets as fast as its
// queue allows; the forwarder (in its own thread, as a separate process would be) sends each
// one to every client. Figures: packets delivered to clients per second through partyrelay's
// logic and through a forwarder that only copies, and their ratio; and the forwarding thread's
// CPU time per delivered packet for each, and that ratio.

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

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

// Streams for `seconds`; returns stream packets the clients got per second and the forwarding
// thread's CPU time per packet delivered.
Rate Stream(bench::RelayBenchRoom& room, double seconds, std::thread& forwarder) {
  std::vector<uint8_t> packet =
      net::EncodePayload(net::MsgType::ToAll, std::vector<uint8_t>(kPayload, 7));
  bench::RelayBenchPeer& host = *room.peers[0];
  // Warm up, then measure.
  for (int phase = 0; phase < 2; ++phase) {
    uint64_t before = room.Streamed();
    double cpuBefore = ThreadCpuSeconds(forwarder);
    auto start = Clock::now();
    auto until = start + std::chrono::duration<double>(phase == 0 ? 0.2 : seconds);
    while (Clock::now() < until) {
      for (int k = 0; k < 16 && host.link->Send(net::Channel::Reliable, packet); ++k) {
      }
      host.link->Flush();
      room.PollAll();
    }
    if (phase == 1) {
      double cpu = ThreadCpuSeconds(forwarder) - cpuBefore;
      uint64_t delivered = room.Streamed() - before;
      double wall = std::chrono::duration<double>(Clock::now() - start).count();
      return {delivered / wall, delivered ? cpu * 1e9 / delivered : 0};
    }
  }
  return {};
}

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
      bench::RelayBenchRoom room{"BENCH"};
      bool ok = OpenRoom(room, server->Port(0));
      Rate rate = ok ? Stream(room, 1.0, thread) : Rate{};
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
      bench::BareEnetForwarder bare(16);
      std::atomic<bool> stop{false};
      std::thread thread([&] { bare.Run(stop); });
      bench::RelayBenchRoom room{"BENCH", true};
      bool ok = OpenRoom(room, bare.Port());
      Rate rate = ok ? Stream(room, 1.0, thread) : Rate{};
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

// The session runner on the loopback cloud: host tick cost and bytes per client with 8 peers
// and 200 networked objects, and the round trips a join takes. And a room of 8 over ENet through
// the relay server on 127.0.0.1, in real time, idle and playing: a client's traffic each way
// with its headers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "net/network_runner.h"
#include "relay/enet_client.h"
#include "relay/enet_server.h"
#include "relay/loopback_cloud.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr net::NetworkPrefabId kTemplate = 1;
constexpr int kPeers = 8;
constexpr int kObjects = 200;

// How many objects the host changes each tick, per App.
struct BenchControl {
  int changedPerTick = kObjects;
};

class BenchObject : public net::NetworkBehaviour {
 public:
  net::Networked<int> counter{this};
  net::Networked<float> value{this};
  net::Networked<glm::vec3> position{this};

  void FixedUpdateNetwork() override {
    if (!HasStateAuthority()) return;
    auto& control = engine::App::Current().State<BenchControl>();
    int32_t tick = Runner()->Tick();
    // A sliding window of `changedPerTick` objects changes each tick.
    int slot = static_cast<int>((Object()->Id() + static_cast<uint32_t>(tick) * 7) % kObjects);
    if (slot >= control.changedPerTick) return;
    counter = counter.Get() + 1;
    value = static_cast<float>(tick) * 0.5f;
    position = glm::vec3(static_cast<float>(tick % 100), 1.0f, static_cast<float>(slot));
  }
};

struct Peer {
  std::unique_ptr<engine::App> app;
  net::NetworkRunner* runner = nullptr;
};

// A host and clients on one region, stepped frame by frame: the loopback cloud by default.
struct Rig {
  relay::LoopbackCloud cloud;
  std::deque<Peer> peers;  // references stay valid as peers are added
  std::function<std::shared_ptr<net::Transport>()> transport = [this] { return cloud.Transport(); };
  std::function<void(double)> advance = [this](double dt) { cloud.Advance(dt); };

  explicit Rig(double pingMs = 20) : cloud({{"eu", pingMs, 0}}) {}

  Peer& Add(const std::string& name) {
    Peer p;
    engine::AppOptions o;
    o.name = name;
    o.seed = 1;
    p.app = std::make_unique<engine::App>(o);
    auto& config = net::NetworkConfig::Of(*p.app);
    config.SetTransport(transport());
    config.FixedRegion = "eu";
    config.RegisterTemplate(kTemplate, "BenchObject",
                            [](engine::SceneObject& so) { so.AddComponent<BenchObject>(); });
    peers.push_back(std::move(p));
    return peers.back();
  }
  void Frame(double dt = kDt) {
    for (auto& p : peers) p.app->Step(dt);
    advance(dt);
  }
  template <class T>
  bool Await(const engine::Task<T>& task, double seconds = 10, double dt = kDt) {
    for (double t = 0; t < seconds && !task.IsCompleted(); t += dt) Frame(dt);
    return task.IsCompleted() && !task.IsFaulted();
  }
  engine::Task<net::StartGameResult> Start(Peer& p, net::GameMode mode, const std::string& name) {
    engine::App::Scope scope(*p.app);
    net::NetworkRunnerTemplate t;
    p.runner = &t.Instantiate(*p.app, name);
    net::StartGameArgs args;
    args.Mode = mode;
    args.SessionName = "BENCH";
    args.PlayerCount = kPeers;
    if (mode == net::GameMode::Client) args.ConnectionToken = {'2', '|', '1', '.', '0', '|', '0'};
    return p.runner->StartGame(args);
  }
  bool Build(int clients, int objects) {
    Peer& host = Add("host");
    if (!Await(Start(host, net::GameMode::Host, "HostRunner_BENCH"))) return false;
    for (int i = 0; i < clients; ++i) {
      Peer& c = Add("client" + std::to_string(i));
      auto task = Start(c, net::GameMode::Client, "ClientRunner_BENCH");
      if (!Await(task) || !task.Result().Ok) return false;
    }
    {
      engine::App::Scope scope(*host.app);
      for (int i = 0; i < objects; ++i) host.runner->Spawn(kTemplate);
    }
    for (int f = 0; f < 600; ++f) {
      Frame();
      bool all = true;
      for (auto& p : peers) all = all && static_cast<int>(p.runner->Objects().size()) == objects;
      if (all) return true;
    }
    return false;
  }
};

void HostTick(benchmark::State& state, int changedPerTick) {
  Rig rig;
  if (!rig.Build(kPeers - 1, kObjects)) {
    state.SkipWithError("could not build the room");
    return;
  }
  Peer& host = rig.peers[0];
  host.app->State<BenchControl>().changedPerTick = changedPerTick;
  // Settle, then count what clients receive from here on.
  for (int i = 0; i < 60; ++i) rig.Frame();
  std::vector<uint64_t> before;
  for (auto& p : rig.peers) before.push_back(p.runner->GetStats().bytesReceived);
  uint64_t hostSentBefore = host.runner->GetStats().bytesSent;
  int frames = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    host.app->Step(kDt);  // one frame: receive, one 60 Hz tick, send
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    for (size_t i = 1; i < rig.peers.size(); ++i) rig.peers[i].app->Step(kDt);
    rig.cloud.Advance(kDt);
    ++frames;
  }
  double seconds = frames * kDt;
  double clientBytes = 0;
  for (size_t i = 1; i < rig.peers.size(); ++i)
    clientBytes += static_cast<double>(rig.peers[i].runner->GetStats().bytesReceived - before[i]);
  double perClient = seconds > 0 ? clientBytes / (rig.peers.size() - 1) / seconds : 0;
  state.counters["bytes_per_client_per_s"] = perClient;
  state.counters["host_bytes_sent_per_s"] =
      seconds > 0 ? (host.runner->GetStats().bytesSent - hostSentBefore) / seconds : 0;
  state.counters["objects_changed_per_tick"] = changedPerTick;
}

void BM_HostTick_8Peers_200Objects_AllChange(benchmark::State& state) {
  HostTick(state, kObjects);
}
void BM_HostTick_8Peers_200Objects_TenChange(benchmark::State& state) {
  HostTick(state, 10);
}
void BM_HostTick_8Peers_200Objects_NoneChange(benchmark::State& state) {
  HostTick(state, 0);
}

// Client start to joined on a region with a set ping, in virtual time, as round trips.
void BM_LoopbackJoinRoundTrips(benchmark::State& state) {
  constexpr double kPingMs = 100;
  constexpr double kStep = 0.001;
  double roundTrips = 0;
  int joins = 0;
  for (auto _ : state) {
    Rig rig(kPingMs);
    Peer& host = rig.Add("host");
    if (!rig.Await(rig.Start(host, net::GameMode::Host, "HostRunner_BENCH"), 10, kStep)) {
      state.SkipWithError("host start failed");
      return;
    }
    Peer& client = rig.Add("client");
    double start = rig.cloud.Now();
    auto task = rig.Start(client, net::GameMode::Client, "ClientRunner_BENCH");
    if (!rig.Await(task, 10, kStep) || !task.Result().Ok) {
      state.SkipWithError("join failed");
      return;
    }
    roundTrips += (rig.cloud.Now() - start) / (kPingMs / 1000.0);
    ++joins;
  }
  state.counters["round_trips"] = joins ? roundTrips / joins : 0;
  std::printf("loopback join: %.2f round trips of %.0f ms from client start to joined\n",
              joins ? roundTrips / joins : 0, kPingMs);
}

// The ENet links a peer opens, so their sockets' traffic can be read.
class RecordingTransport : public net::Transport {
 public:
  explicit RecordingTransport(net::CloudSettings settings) : inner_(std::move(settings)) {}
  std::vector<std::string> Regions() const override { return inner_.Regions(); }
  std::unique_ptr<net::ClientLink> Open(const std::string& region) override {
    auto link = inner_.Open(region);
    last = static_cast<relay::EnetClientLink*>(link.get());
    return link;
  }
  relay::EnetClientLink* last = nullptr;  // the session's link

 private:
  relay::EnetTransport inner_;
};

// A client's pad as games send it: a stick held for a while, now and then a press.
struct BenchPad {
  int32_t move = 0;
  uint32_t buttons = 0;
  float aim = 0;
};

class PadSource : public net::INetworkRunnerCallbacks {
 public:
  void OnInput(net::NetworkRunner* runner, net::NetworkInput& input) override {
    int32_t tick = runner->Tick();
    BenchPad pad;
    pad.move = (tick / 20) % 3 - 1;
    pad.buttons = tick % 45 == 0 ? 1u : 0u;
    pad.aim = static_cast<float>((tick / 30) % 8) * 0.25f;
    input.Set(pad);
  }
};

// A room of 8 (a host and seven clients) over ENet through the relay server on 127.0.0.1,
// frames paced at 60 Hz of real time: the host changes `changedPerTick` of its objects every
// tick and, when `inputs`, every client sends its pad every tick. Per client and second at its
// socket, with IP and UDP headers (28 bytes a datagram) and ENet's: bytes and datagrams each way,
// and the runner's own payload bytes.
void RoomOverEnet(benchmark::State& state, int changedPerTick, bool inputs, const char* name) {
  relay::EnetServerOptions options;
  options.ports = {{"eu", 0}};
  options.relay.regions = {"eu"};
  std::string error;
  auto server = relay::EnetRelayServer::Create(options, error);
  if (!server) {
    state.SkipWithError(error.c_str());
    return;
  }
  net::CloudSettings settings;
  settings.regions = {{"eu", "127.0.0.1", server->Port(0)}};
  Rig rig;
  std::vector<std::shared_ptr<RecordingTransport>> transports;
  rig.transport = [&] {
    transports.push_back(std::make_shared<RecordingTransport>(settings));
    return transports.back();
  };
  auto next = std::chrono::steady_clock::now();
  rig.advance = [&](double dt) {
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(dt));
    server->Poll(0);
    while (std::chrono::steady_clock::now() < next) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      server->Poll(0);
    }
  };
  // One object per player, as in a lobby or a game's players.
  if (!rig.Build(kPeers - 1, kPeers)) {
    state.SkipWithError("could not build the room over ENet");
    return;
  }
  rig.peers[0].app->State<BenchControl>().changedPerTick = changedPerTick;
  PadSource pads;
  if (inputs) {
    for (size_t i = 1; i < rig.peers.size(); ++i) {
      rig.peers[i].runner->AddCallbacks(&pads);
      rig.peers[i].runner->ProvideInput = true;
    }
  }
  for (int i = 0; i < 60; ++i) rig.Frame();
  std::vector<relay::EnetLinkTraffic> before;
  std::vector<uint64_t> payloadBefore;
  for (size_t i = 1; i < rig.peers.size(); ++i) {
    before.push_back(transports[i]->last->Traffic());
    auto& s = rig.peers[i].runner->GetStats();
    payloadBefore.push_back(s.bytesReceived + s.bytesSent);
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) rig.Frame();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double up = 0, down = 0, upDatagrams = 0, downDatagrams = 0, payload = 0;
  for (size_t i = 1; i < rig.peers.size(); ++i) {
    relay::EnetLinkTraffic t = transports[i]->last->Traffic();
    const relay::EnetLinkTraffic& b = before[i - 1];
    double sent = static_cast<double>(t.packetsSent - b.packetsSent);
    double received = static_cast<double>(t.packetsReceived - b.packetsReceived);
    upDatagrams += sent;
    downDatagrams += received;
    up += static_cast<double>(t.bytesSent - b.bytesSent) + 28 * sent;
    down += static_cast<double>(t.bytesReceived - b.bytesReceived) + 28 * received;
    auto& s = rig.peers[i].runner->GetStats();
    payload += static_cast<double>(s.bytesReceived + s.bytesSent - payloadBefore[i - 1]);
  }
  double perClient = static_cast<double>(rig.peers.size() - 1) * seconds;
  state.counters["wire_bytes_per_client_per_s"] = (up + down) / perClient;
  state.counters["up_bytes_per_client_per_s"] = up / perClient;
  state.counters["down_bytes_per_client_per_s"] = down / perClient;
  state.counters["up_datagrams_per_client_per_s"] = upDatagrams / perClient;
  state.counters["down_datagrams_per_client_per_s"] = downDatagrams / perClient;
  state.counters["payload_bytes_per_client_per_s"] = payload / perClient;
  std::printf(
      "%s over ENet, per client: up %.0f bytes/s (%.1f datagrams/s), down %.0f bytes/s (%.1f "
      "datagrams/s) with IP, UDP and ENet headers; %.0f bytes/s of runner payload\n",
      name, up / perClient, upDatagrams / perClient, down / perClient, downDatagrams / perClient,
      payload / perClient);
}

// Nothing changes once the players are there.
void BM_IdleRoomOverEnet_8Peers(benchmark::State& state) {
  RoomOverEnet(state, 0, false, "idle room");
}

// Clients send their pads at 60 Hz; the host changes every player's object every tick.
void BM_PlayingRoomOverEnet_8Peers(benchmark::State& state) {
  RoomOverEnet(state, kObjects, true, "playing room");
}

}  // namespace

BENCHMARK(BM_HostTick_8Peers_200Objects_AllChange)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);
BENCHMARK(BM_HostTick_8Peers_200Objects_TenChange)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);
BENCHMARK(BM_HostTick_8Peers_200Objects_NoneChange)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);
BENCHMARK(BM_LoopbackJoinRoundTrips)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleRoomOverEnet_8Peers)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlayingRoomOverEnet_8Peers)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

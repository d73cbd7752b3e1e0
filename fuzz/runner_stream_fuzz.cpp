// The session runner's stream decoders, fed through a scripted link.
//   FUZZ_HOST=0: a client runner gets fuzzed host stream packets (snapshot, ticks, spawns,
//                RPCs, property changes).
//   FUZZ_HOST=1: a host runner gets fuzzed client packets (RPCs, inputs) from two players.
// Input: [u8 flags][u16 length][bytes] records, one packet each. Flags: 1 unreliable channel,
// 2 from the second player (host), 4 run a frame after the packet.
//
// With PARTY_FUZZ_SEEDS=DIR set, start-up first records a real host/client session on the
// loopback cloud and writes its packets to DIR as seed inputs (scripts/fuzz does this).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "fuzz/fuzz_check.h"
#include "net/network_runner.h"
#include "net/protocol.h"
#include "relay/loopback_cloud.h"

namespace {

using net::Channel;
using net::MsgType;
using Type = net::TransportEvent::Type;

// Starts a fresh runner on a scripted link for each input, wraps every record in a well-formed
// envelope and queues it on that link, where the runner picks it up during an app step. The app,
// its transport and the input callbacks are shared by all inputs, so each run has to shut its
// runner down and leave no networked object behind. The seed writer is separate: it puts recording
// links between real runners and the loopback cloud, and stores the received payloads in the same
// record format the fuzz loop reads.
constexpr double kDt = 1.0 / 60.0;

struct Pad {
  int32_t move = 0;
  uint32_t buttons = 0;
};

// One networked component with a property of each kind and RPCs of each direction.
class FuzzObject : public net::NetworkBehaviour {
 public:
  using S = net::RpcSources;
  using T = net::RpcTargets;
  // The change callback only counts, which is enough to run the notification path when a decoded
  // value differs.
  net::Networked<int> score{this, &FuzzObject::OnChanged};
  net::Networked<float> speed{this};
  net::Networked<bool> ready{this, &FuzzObject::OnChanged};
  net::Networked<uint8_t> slot{this};
  net::Networked<net::PlayerRef> owner{this};
  net::Networked<glm::vec3> where{this};
  net::Networked<glm::quat> facing{this};
  net::Networked<net::NetworkString<16>> nick{this};
  net::NetworkedRef<FuzzObject> other{this};
  net::Networked<net::NetworkArray<int, 4>> cells{this};
  net::Networked<net::NetworkDictionary<net::PlayerRef, int, 8>> table{this};
  net::Networked<net::TickTimer> timer{this};

  net::Rpc<int, std::string> RPC_HostToAll{this, "RPC_HostToAll", S::StateAuthority, T::All,
                                           [](int, const std::string&) {}};
  net::Rpc<int> RPC_OwnerToHost{this, "RPC_OwnerToHost", S::InputAuthority, T::StateAuthority,
                                [](int) {}};
  net::Rpc<float, bool, net::PlayerRef> RPC_OwnerToAll{this, "RPC_OwnerToAll", S::InputAuthority,
                                                       T::All, [](float, bool, net::PlayerRef) {}};
  net::Rpc<> RPC_AnyToHost{this, "RPC_AnyToHost", S::All, T::StateAuthority, [] {}};
  // Takes arguments of variable length, so its decoder has to handle element counts and text
  // lengths coming from the packet.
  net::Rpc<std::vector<int>, std::string> RPC_Sized{
      this, "RPC_Sized", S::StateAuthority, T::All,
      [](const std::vector<int>&, const std::string&) {}};

  void OnChanged() { ++changes; }
  int changes = 0;

  void FixedUpdateNetwork() override {
    Pad pad;
    if (HasStateAuthority()) {
      // The input is fetched only to exercise that path; pad isn't used afterwards.
      GetInput(pad);
      int t = Runner()->Tick();
      // Values follow from the tick, so the properties keep changing and recorded streams contain
      // updates. At tick 30 the score is 30, speed 7.5, ready true, nick "p30" and cell 30 % 4 = 2
      // holds 30; both RPCs below go out as well, as 30 divides by 10 and by 15.
      score = t;
      speed = t * 0.25f;
      ready = t % 2 == 0;
      where = glm::vec3(static_cast<float>(t), 0.0f, 1.0f);
      nick = net::NetworkString<16>("p" + std::to_string(t % 100));
      // The array is changed in a local copy and assigned back, so that the write goes through the
      // networked property.
      auto c = cells.Get();
      c.Set(t % 4, t);
      cells = c;
      if (t % 10 == 0) RPC_HostToAll(t, "tick");
      if (t % 15 == 0) RPC_Sized({1, 2, 3}, "abc");
      if (t == 5) timer = net::TickTimer::CreateFromSeconds(*Runner(), 1.0f);
    } else if (HasInputAuthority() && Runner()->Tick() % 10 == 0) {
      // The object's owner sends its RPCs every tenth tick, which puts client-to-host traffic into
      // the recorded host log.
      RPC_OwnerToHost(Runner()->Tick());
      RPC_OwnerToAll(0.5f, true, Runner()->LocalPlayer());
      RPC_AnyToHost();
    }
  }
};

void RegisterTemplates(net::NetworkConfig& config) {
  config.RegisterTemplate(1, "FuzzObject",
                          [](engine::SceneObject& o) { o.AddComponent<FuzzObject>(); });
  // An object with two networked components on a child.
  config.RegisterTemplate(2, "FuzzPair", [](engine::SceneObject& o) {
    // Two components of the same type on one object make packets tell them apart by more than the
    // object.
    o.AddComponent<FuzzObject>();
    o.AddComponent<FuzzObject>();
  });
}

// A link whose far side is scripted: it answers the start handshake at once and then hands the
// runner whatever the fuzzer injects.
class ScriptedLink : public net::ClientLink {
 public:
  explicit ScriptedLink(std::string region) : region_(std::move(region)) {}
  void Connect() override {
    state_ = net::LinkState::Connected;
    Push(Type::Connected, Channel::Reliable, {});
  }
  // Plays the far side of the handshake: each request queues its answer at once, to be collected
  // through Poll. Other messages are accepted and dropped, so whatever the runner sends later gets
  // no reaction. Before Connect and after Disconnect sending fails.
  bool Send(Channel, std::span<const uint8_t> data) override {
    if (state_ != net::LinkState::Connected) return false;
    MsgType type;
    if (!net::PeekType(data, type)) return true;
    if (type == MsgType::Hello)
      Push(Type::Received, Channel::Reliable, net::Encode(net::HelloResultMsg{}));
    if (type == MsgType::CreateSession)
      Push(Type::Received, Channel::Reliable,
           net::Encode(net::CreateResultMsg{net::CreateStatus::Ok, 1}));
    if (type == MsgType::JoinSession) {
      // Makes the joining runner player 2 in a room hosted by player 1. Player 2 also owns the
      // first object that WriteSeeds spawns.
      net::JoinResultMsg m;
      m.playerId = 2;
      m.hostPlayerId = 1;
      m.maxPlayers = 8;
      Push(Type::Received, Channel::Reliable, net::Encode(m));
    }
    return true;
  }
  bool Poll(net::TransportEvent& out) override {
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
  }
  void Disconnect() override { state_ = net::LinkState::Disconnected; }
  net::LinkState State() const override { return state_; }
  double RttSeconds() const override { return 0.02; }
  const std::string& Region() const override { return region_; }

  void Push(Type type, Channel ch, std::vector<uint8_t> data) {
    net::TransportEvent e;
    e.type = type;
    e.channel = ch;
    e.data = std::move(data);
    events_.push_back(std::move(e));
  }

 private:
  std::string region_;
  net::LinkState state_ = net::LinkState::Idle;
  std::deque<net::TransportEvent> events_;
};

class ScriptedTransport : public net::Transport {
 public:
  std::vector<std::string> Regions() const override { return {"eu"}; }
  // The caller owns the link; last keeps a plain pointer to it so that the harness can push
  // packets from outside. Each Open replaces that pointer.
  std::unique_ptr<net::ClientLink> Open(const std::string& region) override {
    auto link = std::make_unique<ScriptedLink>(region);
    last = link.get();
    return link;
  }
  ScriptedLink* last = nullptr;
};

// --- Seeds: a real session, recorded.

class RecordingLink : public net::ClientLink {
 public:
  // The log is not owned and must outlive the link.
  RecordingLink(std::unique_ptr<net::ClientLink> inner, std::vector<std::vector<uint8_t>>* log)
      : inner_(std::move(inner)), log_(log) {}
  void Connect() override { inner_->Connect(); }
  bool Send(Channel ch, std::span<const uint8_t> d) override { return inner_->Send(ch, d); }
  void Flush() override { inner_->Flush(); }
  // Hands every event on unchanged and records on the way those that carry a payload from the host
  // or from a client. Only the inner payload is kept, because the fuzz loop adds the envelope
  // again. Handshake and other messages are left out of the log.
  bool Poll(net::TransportEvent& out) override {
    if (!inner_->Poll(out)) return false;
    MsgType type;
    if (out.type == Type::Received && net::PeekType(out.data, type)) {
      std::span<const uint8_t> payload;
      uint32_t from = 0;
      bool ok =
          (type == MsgType::FromHost && net::DecodePayload(out.data, type, payload)) ||
          (type == MsgType::FromClient && net::DecodePayloadFor(out.data, type, from, payload));
      if (ok) {
        std::vector<uint8_t> record;
        // An unreliable packet from player 3 gets flags 1 + 2 = 3. The frame flag, 4, is never set
        // here, so an unmodified seed queues all its packets before the next frame.
        uint8_t flags = static_cast<uint8_t>((out.channel == Channel::Unreliable ? 1 : 0) |
                                             (from == 3 ? 2 : 0));
        record.push_back(flags);
        // The length is stored low byte first, as the fuzz loop reads it: 300 bytes become 44 and
        // 1, and 44 | 1 << 8 is 300 again.
        record.push_back(static_cast<uint8_t>(payload.size()));
        record.push_back(static_cast<uint8_t>(payload.size() >> 8));
        record.insert(record.end(), payload.begin(), payload.end());
        // A larger payload doesn't fit the two length bytes; with a shortened length, the reader
        // would take the rest of it for further records.
        if (payload.size() <= 0xFFFF) log_->push_back(std::move(record));
      }
    }
    return true;
  }
  void Disconnect() override { inner_->Disconnect(); }
  net::LinkState State() const override { return inner_->State(); }
  double RttSeconds() const override { return inner_->RttSeconds(); }
  const std::string& Region() const override { return inner_->Region(); }

 private:
  std::unique_ptr<net::ClientLink> inner_;
  std::vector<std::vector<uint8_t>>* log_;
};

class RecordingTransport : public net::Transport {
 public:
  RecordingTransport(std::shared_ptr<net::Transport> inner, std::vector<std::vector<uint8_t>>* log)
      : inner_(std::move(inner)), log_(log) {}
  std::vector<std::string> Regions() const override { return inner_->Regions(); }
  std::unique_ptr<net::ClientLink> Open(const std::string& region) override {
    auto link = inner_->Open(region);
    // A failed open is passed on as null instead of being wrapped, since the recording link calls
    // its inner link without checking.
    return link ? std::make_unique<RecordingLink>(std::move(link), log_) : nullptr;
  }

 private:
  std::shared_ptr<net::Transport> inner_;
  std::vector<std::vector<uint8_t>>* log_;
};

struct InputSource : net::INetworkRunnerCallbacks {
  void OnInput(net::NetworkRunner* runner, net::NetworkInput& input) override {
    // The move cycles through 0, 1 and 2 with the tick, so consecutive inputs differ.
    input.Set(Pad{runner->Tick() % 3, 5});
  }
};

// Plays a fixed session of a host and two clients: join, spawn, property changes and RPCs, then a
// despawn and a disconnect. The directory must already exist, as an ofstream doesn't create it.
void WriteSeeds(const std::string& dir) {
  relay::LoopbackCloud cloud({{"eu", 20, 0}});
  // Declared before the apps and so destroyed after them, because the recording links write here
  // through plain pointers. The second client's log is thrown away.
  std::vector<std::vector<uint8_t>> hostLog, clientLog, unused;
  engine::App host, client, client2;
  InputSource input;
  auto setup = [&](engine::App& app, std::vector<std::vector<uint8_t>>* log) {
    auto& config = net::NetworkConfig::Of(app);
    config.SetTransport(std::make_shared<RecordingTransport>(cloud.Transport(), log));
    config.FixedRegion = "eu";
    RegisterTemplates(config);
    net::NetworkRunnerTemplate t;
    auto& runner = t.Instantiate(app, "Runner");
    runner.ProvideInput = true;
    runner.AddCallbacks(&input);
    return &runner;
  };
  auto* hostRunner = setup(host, &hostLog);
  auto* clientRunner = setup(client, &clientLog);
  auto* client2Runner = setup(client2, &unused);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      host.Step(kDt);
      client.Step(kDt);
      client2.Step(kDt);
      cloud.Advance(kDt);
    }
  };
  // Shared by all three starts: the host uses it with the default mode, then mode and token are
  // changed for the clients.
  net::StartGameArgs args;
  args.SessionName = "SEED";
  {
    engine::App::Scope s(host);
    hostRunner->StartGame(args);
  }
  // Half a simulated second for the host to set up the session before the clients ask for it by
  // name.
  frames(30);
  args.Mode = net::GameMode::Client;
  args.ConnectionToken = {'2', '|', '1', '|', '0'};
  {
    engine::App::Scope s(client);
    clientRunner->StartGame(args);
  }
  {
    engine::App::Scope s(client2);
    client2Runner->StartGame(args);
  }
  frames(30);
  {
    engine::App::Scope s(host);
    // One object for each client and one without a given owner, which serves as the target of the
    // reference set below.
    auto* a = hostRunner->Spawn(1, glm::vec3(1.0f), glm::quat(1, 0, 0, 0), net::PlayerRef(2));
    hostRunner->Spawn(2, glm::vec3(2.0f), glm::quat(1, 0, 0, 0), net::PlayerRef(3));
    auto* c = hostRunner->Spawn(1);
    if (a && c) {
      auto* fa = a->GetBehaviour<FuzzObject>();
      fa->other = c->GetBehaviour<FuzzObject>();
      auto table = fa->table.Get();
      table.Set(net::PlayerRef(2), 7);
      fa->table = table;
    }
  }
  frames(40);
  {
    // Done last, after 40 frames of ordinary ticks, so that the log has a removal and a leaving
    // player following normal traffic.
    engine::App::Scope s(host);
    auto objects = hostRunner->Objects();
    if (!objects.empty()) hostRunner->Despawn(objects.back());
    hostRunner->Disconnect(net::PlayerRef(3));
  }
  frames(20);
  auto write = [&](const std::string& name, const std::vector<std::vector<uint8_t>>& log) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    for (auto& r : log)
      out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
  };
  // FUZZ_HOST picks the log that matches this build: what the host received from clients, or what
  // the first client received from the host.
  write(FUZZ_HOST ? "seed_host_stream" : "seed_client_stream", FUZZ_HOST ? hostLog : clientLog);
}

// What stays alive from one input to the next. Templates and transport are registered once here,
// and every run's runner uses them.
struct World {
  engine::App app;
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  InputSource input;
  World() {
    auto& config = net::NetworkConfig::Of(app);
    config.SetTransport(transport);
    config.FixedRegion = "eu";
    RegisterTemplates(config);
    // The app lives through all inputs, so its log needs a limit.
    app.GetLog().SetMaxLines(200);
  }
};

World* world = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer calls this once before the first input, so seeds are written before any fuzzing
  // starts.
  if (const char* dir = std::getenv("PARTY_FUZZ_SEEDS")) WriteSeeds(dir);
  world = new World();  // lives for the process: libFuzzer never returns from its loop
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::App& app = world->app;
  net::NetworkRunnerTemplate t;
  net::NetworkRunner* runner = &t.Instantiate(app, "FuzzRunner");
  runner->ProvideInput = true;
  runner->AddCallbacks(&world->input);
  net::StartGameArgs args;
  args.SessionName = "FUZZ";
  args.Mode = FUZZ_HOST ? net::GameMode::Host : net::GameMode::Client;
  {
    engine::App::Scope s(app);
    runner->StartGame(args);
  }
  // The scripted link answers without delay, so the start gets a single frame.
  app.Step(kDt);
  ScriptedLink* link = world->transport->last;
  if (FUZZ_HOST && link) {
    // Two players join.
    for (uint32_t id : {2u, 3u}) {
      // The ids 2 and 3 are the senders that flag 2 chooses between in the records below.
      link->Push(Type::Received, Channel::Reliable,
                 net::Encode(net::ConnectRequestMsg{id, {'2', '|', '1', '|', '0'}}));
      link->Push(Type::Received, Channel::Reliable, net::Encode(net::PlayerJoinedMsg{id, id}));
    }
    // Lets the host take in both joins before it spawns objects for these players.
    app.Step(kDt);
    engine::App::Scope s(app);
    runner->Spawn(1, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), net::PlayerRef(2));
    runner->Spawn(2, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), net::PlayerRef(3));
  }
  size_t i = 0;
  while (link && i + 3 <= size) {
    uint8_t flags = data[i];
    // The bytes 05 02 00 AA BB CC mean flags 5, so unreliable and a frame afterwards, and a length
    // of 2: the payload is AA BB. The single byte left is too short for another header and ends
    // the loop. A length beyond the input is cut to what remains.
    size_t len = std::min<size_t>(data[i + 1] | data[i + 2] << 8, size - i - 3);
    std::span<const uint8_t> payload(data + i + 3, len);
    i += 3 + len;
    Channel ch = flags & 1 ? Channel::Unreliable : Channel::Reliable;
    // The envelope is always properly encoded, so the fuzzed bytes reach the stream decoders
    // instead of being turned away at the outer layer.
    if (FUZZ_HOST)
      link->Push(Type::Received, ch,
                 net::EncodePayloadFor(MsgType::FromClient, flags & 2 ? 3 : 2, payload));
    else
      link->Push(Type::Received, ch, net::EncodePayload(MsgType::FromHost, payload));
    // Without this flag packets pile up, so the input also controls how many are handled in one
    // frame.
    if (flags & 4) app.Step(kDt);
  }
  // Handles the packets still queued after the last record, before the shutdown.
  app.Step(kDt);
  {
    engine::App::Scope s(app);
    runner->Shutdown(true);
  }
  app.Step(kDt);
  // The next input runs in the same app, so an object left over here would change its outcome and
  // make failures hard to reproduce.
  FUZZ_CHECK(app.FindObjectsOfType<net::NetworkObject>(true).empty());
  return 0;
}

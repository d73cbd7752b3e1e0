/*
 * Lets tests run several complete engine apps against one in-memory relay cloud, without sockets.
 * A test adds peers, then hosts, joins or browses with them. Those calls make a runner, start its
 * task and step frames until it completes. Each frame steps the apps that are not paused and then
 * advances the cloud. What the runners report ends up in the peer's Recorder, where tests read it.
 */
#pragma once

// Several engine::App peers on one loopback cloud, stepped frame by frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/frame_stepper.h"

namespace nettest {

// Everything a runner's callbacks reported, as text lines.
struct Recorder : net::INetworkRunnerCallbacks {
  // Lines stay in the order of the callbacks and have fixed forms, such as "joined 3" or "left 3",
  // which Has compares whole. Shutdown reasons appear as the enum's number, disconnect and connect
  // failures as text.
  std::vector<std::string> lines;
  std::vector<net::SessionInfo> sessions;
  int sessionLists = 0;
  bool refuse = false;
  // Bytes are copied out of the span, which does not own them. The token is recorded even when the
  // request is then refused.
  std::vector<std::vector<uint8_t>> tokens;
  std::function<void(net::NetworkRunner*, net::NetworkInput&)> input;

  void OnPlayerJoined(net::NetworkRunner*, net::PlayerRef p) override {
    lines.push_back("joined " + std::to_string(p.id));
  }
  void OnPlayerLeft(net::NetworkRunner*, net::PlayerRef p) override {
    lines.push_back("left " + std::to_string(p.id));
  }
  void OnConnectRequest(net::NetworkRunner*, net::ConnectRequest& request,
                        std::span<const uint8_t> token) override {
    tokens.emplace_back(token.begin(), token.end());
    if (refuse) request.Refuse();
  }
  void OnShutdown(net::NetworkRunner*, net::ShutdownReason r) override {
    lines.push_back("shutdown " + std::to_string(static_cast<int>(r)));
  }
  void OnDisconnectedFromServer(net::NetworkRunner*, net::NetDisconnectReason r) override {
    lines.push_back(std::string("disconnected ") + net::ToString(r));
  }
  void OnConnectFailed(net::NetworkRunner*, net::NetConnectFailedReason r) override {
    lines.push_back(std::string("connect failed ") + net::ToString(r));
  }
  void OnSessionListUpdated(net::NetworkRunner*, const std::vector<net::SessionInfo>& s) override {
    // Keeps just the latest list, while the counter tells a repeated update from none at all.
    sessions = s;
    sessionLists++;
  }
  void OnInput(net::NetworkRunner* r, net::NetworkInput& in) override {
    if (input) input(r, in);
  }
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// The runner is given the address of rec, so a Peer must not move. The fixture keeps each one
// behind a unique_ptr for that reason.
struct Peer {
  std::unique_ptr<engine::App> app;
  net::NetworkRunner* runner = nullptr;
  Recorder rec;
};

class NetFixture : public ::testing::Test, public testsupport::FrameStepper {
 public:
  explicit NetFixture(std::vector<relay::LoopbackRegion> regions = {{"eu", 20}, {"us", 80}},
                      relay::LoopbackOptions options = {})
      : FrameStepper(5), cloud_(std::move(regions), std::move(options)) {}

  // Templates every peer registers alike.
  virtual void RegisterTemplates(net::NetworkConfig&) {}

  Peer& AddPeer(const std::string& name = "peer") {
    auto p = std::make_unique<Peer>();
    engine::AppOptions opts;
    opts.name = name;
    opts.seed = 7;
    p->app = std::make_unique<engine::App>(opts);
    // The transport, region and templates are set here, before any runner of this app is made.
    auto& cfg = net::NetworkConfig::Of(*p->app);
    cfg.SetTransport(cloud_.Transport());
    cfg.FixedRegion = "eu";
    RegisterTemplates(cfg);
    peers_.push_back(std::move(p));
    // The reference stays valid when more peers are added, because the vector moves pointers and
    // not the peers themselves.
    return *peers_.back();
  }

  net::NetworkRunner& MakeRunner(Peer& p, const std::string& name) {
    net::NetworkRunnerTemplate tmpl;
    // Replaces the peer's current runner, but the Recorder is shared, so lines from all the peer's
    // runners collect in one list. Callbacks are added before the caller starts the game, so early
    // events are recorded too.
    p.runner = &tmpl.Instantiate(*p.app, name);
    p.runner->AddCallbacks(&p.rec);
    p.runner->ProvideInput = true;
    return *p.runner;
  }

  void Frame(double dt = kDt) override {
    // Apps step first and the cloud advances once afterwards. A paused app misses its step while
    // the cloud's time goes on, which is what lets others see it as silent.
    for (auto& p : peers_)
      if (!paused_.count(p.get())) p->app->Step(dt);
    cloud_.Advance(dt);
  }
  template <class T>
  bool Await(const engine::Task<T>& task, double maxSeconds = 15) {
    return StepUntil([&] { return task.IsCompleted(); }, maxSeconds);
  }

  net::StartGameResult Host(Peer& p, const std::string& session = "ROOM1",
                            net::SessionPropertyMap props = {}, bool visible = true) {
    auto& r = MakeRunner(p, "HostRunner_" + session);
    net::StartGameArgs args;
    args.Mode = net::GameMode::Host;
    args.SessionName = session;
    args.PlayerCount = 8;
    args.SessionProperties = std::move(props);
    args.IsVisible = visible;
    auto task = r.StartGame(args);
    EXPECT_TRUE(Await(task));
    // If the wait ran out, the check above has failed the test, and a default result is returned
    // because an unfinished task has none to read.
    return task.IsCompleted() ? task.Result() : net::StartGameResult{};
  }

  net::StartGameResult Join(Peer& p, const std::string& session = "ROOM1",
                            std::string token = "2|1.0.0|0") {
    auto& r = MakeRunner(p, "ClientRunner_" + session);
    net::StartGameArgs args;
    args.Mode = net::GameMode::Client;
    args.SessionName = session;
    // Copies the characters without a closing zero. Waiting steps the host as well, so a paused
    // host can't answer this request.
    args.ConnectionToken.assign(token.begin(), token.end());
    auto task = r.StartGame(args);
    EXPECT_TRUE(Await(task));
    return task.IsCompleted() ? task.Result() : net::StartGameResult{};
  }

  // A throw-away browser runner in a region; returns its start result.
  net::StartGameResult Browse(Peer& p, const std::string& region, std::string include = "") {
    // The region stays set on the peer afterwards, so a later Host or Join with the same peer uses
    // it instead of "eu".
    net::NetworkConfig::Of(*p.app).FixedRegion = region;
    auto& r = MakeRunner(p, "SessionBrowser_" + region);
    net::JoinLobbyArgs args;
    args.IncludeSession = std::move(include);
    auto task = r.JoinSessionLobby(net::SessionLobby::ClientServer, args);
    EXPECT_TRUE(Await(task));
    // Two more frames run before the caller looks at the recorded session lists.
    Frames(2);
    return task.IsCompleted() ? task.Result() : net::StartGameResult{};
  }

  static std::vector<std::string> Names(const std::vector<net::SessionInfo>& list) {
    std::vector<std::string> out;
    for (auto& s : list) out.push_back(s.Name);
    return out;
  }

  // Stops stepping a peer (its app is "in the background").
  void Pause(Peer& p, bool paused) {
    if (paused)
      paused_.insert(&p);
    else
      paused_.erase(&p);
  }

  // Declared before the peers, so it is destroyed after them and outlives the apps that were given
  // its transport.
  relay::LoopbackCloud cloud_;
  std::vector<std::unique_ptr<Peer>> peers_;
  std::set<Peer*> paused_;
};

}  // namespace nettest

// A small peer program for the end-to-end tests: hosts a session or joins one through
// partyrelay, exchanges RPCs and state, and prints what happens, one line per event, on stdout.
//
//   e2e_peer --role host|join --cloud FILE --region eu --session NAME
//            [--token CONNECTION_TOKEN] [--auth AUTH_TOKEN] [--timeout-ms MS] [--seconds S]
//            [--private 1] (a host that is not listed)
//
// The host spawns one object per joining player with that player as input authority. The
// client's object says "hello" (owner -> host); the host answers by writing state (counter = 42)
// and an RPC to all ("welcome N"); once the client has seen both it asks "kick me", and the
// host disconnects it.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "net/cloud_settings.h"
#include "net/network_runner.h"
#include "relay/enet_client.h"

namespace {

// Plays one scripted peer and reports each event as a line that a test can match. main builds the
// app, gives it the relay transport, starts the game and then steps the app in a loop. The same
// object code runs on host and client, and authority checks decide which side acts. Runner
// callbacks and RPC handlers report through Say, and OnShutdown sets the flag that ends the loop.
// A signal only sets stopSignal, which the loop checks on each pass, so the runner is still shut
// down in order.
volatile std::sig_atomic_t stopSignal = 0;
void OnStop(int) {
  stopSignal = 1;
}

// Output to a pipe is buffered in blocks, so without the flush a waiting test would see lines
// late, or lose them if this process is killed.
void Say(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

constexpr net::NetworkPrefabId kTemplate = 1;

// The host holds state authority over each of these objects and the joined player holds input
// authority. Other clients in the room may see the object too, so having no state authority does
// not yet mean owning it.
class E2EObject : public net::NetworkBehaviour {
 public:
  using S = net::RpcSources;
  using T = net::RpcTargets;

  net::Networked<int> counter{this, &E2EObject::OnCounter};

  // Runs on the host, since the target is the state authority. info.Source is the sender, so a
  // hello from player 2 prints "ping hello from 2" and is answered with "welcome 2".
  net::Rpc<std::string> RPC_Ping{this, "RPC_Ping", S::InputAuthority, T::StateAuthority,
                                 [this](const std::string& text, const net::RpcInfo& info) {
                                   Say("ping " + text + " from " + std::to_string(info.Source.id));
                                   if (text == "hello") {
                                     counter = 42;
                                     RPC_Announce("welcome " + std::to_string(info.Source.id));
                                   } else if (text == "kick me") {
                                     Runner()->Disconnect(info.Source);
                                   }
                                 }};
  net::Rpc<std::string> RPC_Announce{this, "RPC_Announce", S::StateAuthority, T::All,
                                     [this](const std::string& text, const net::RpcInfo&) {
                                       // The RPC goes to all, the host included; this return keeps
                                       // the host from printing its own announcement.
                                       if (HasStateAuthority()) return;
                                       Say("announce " + text);
                                       announced_ = true;
                                       MaybeAskForKick();
                                     }};

  void Spawned() override {
    if (HasStateAuthority()) return;
    Say("spawned");
    // Only the owner says hello; any other client just reports the spawn.
    if (HasInputAuthority()) RPC_Ping("hello");
  }

 private:
  void OnCounter() {
    if (HasStateAuthority()) return;
    Say("state " + std::to_string(counter.Get()));
    MaybeAskForKick();
  }
  // Called from both the announcement and the state change, because either may arrive first. If
  // the state comes first, announced_ is still false and nothing happens; the announcement then
  // finds the counter at 42 and asks. askedForKick_ limits this to one request.
  void MaybeAskForKick() {
    if (announced_ && counter.Get() == 42 && HasInputAuthority() && !askedForKick_) {
      askedForKick_ = true;
      RPC_Ping("kick me");
    }
  }
  bool announced_ = false;
  bool askedForKick_ = false;
};

struct Callbacks : net::INetworkRunnerCallbacks {
  bool host = false;
  bool done = false;
  void OnPlayerJoined(net::NetworkRunner* runner, net::PlayerRef player) override {
    Say("joined " + std::to_string(player.id));
    // The host's own join is reported as well, but it gets no object.
    if (host && player != runner->LocalPlayer())
      runner->Spawn(kTemplate, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), player);
  }
  void OnPlayerLeft(net::NetworkRunner*, net::PlayerRef player) override {
    Say("left " + std::to_string(player.id));
  }
  void OnDisconnectedFromServer(net::NetworkRunner*, net::NetDisconnectReason reason) override {
    Say(std::string("disconnected ") + net::ToString(reason));
  }
  void OnShutdown(net::NetworkRunner*, net::ShutdownReason reason) override {
    Say("shutdown " + std::to_string(static_cast<int>(reason)));
    // Ends the loop in main, whatever the reason for the shutdown was.
    done = true;
  }
};

struct Args {
  std::string role, cloud, region = "eu", session, token = "2|1.0.0|0", auth;
  uint32_t timeoutMs = 2000;
  double seconds = 30;
  bool hidden = false;
};

// Takes options as name and value pairs; a repeated option keeps its last value. An unknown name
// fails the parse, as does a missing cloud file, session or valid role.
bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--role")
      a.role = v;
    else if (k == "--cloud")
      a.cloud = v;
    else if (k == "--region")
      a.region = v;
    else if (k == "--session")
      a.session = v;
    else if (k == "--token")
      a.token = v;
    else if (k == "--auth")
      a.auth = v;
    else if (k == "--timeout-ms")
      a.timeoutMs = static_cast<uint32_t>(std::stoul(v));
    else if (k == "--seconds")
      a.seconds = std::stod(v);
    else if (k == "--private")
      a.hidden = v == "1";
    else
      return false;
  }
  return (a.role == "host" || a.role == "join") && !a.cloud.empty() && !a.session.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!Parse(argc, argv, a)) {
    std::fprintf(stderr, "usage: e2e_peer --role host|join --cloud FILE --session NAME ...\n");
    return 2;
  }
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);
  auto cloud = net::LoadCloudSettings(a.cloud);
  if (!cloud.Ok()) {
    Say("cloud error " + cloud.error);
    return 2;
  }
  engine::AppOptions options;
  options.name = a.role;
  engine::App app(options);
  app.GetLog().SetEcho(true);  // to stderr
  relay::EnetLinkOptions link;
  link.connectTimeoutMs = a.timeoutMs;
  // With --timeout-ms 1500 the link is given up after 750 to 1500 ms without an answer.
  link.timeoutMinMs = a.timeoutMs / 2;
  link.timeoutMaxMs = a.timeoutMs;
  auto& config = net::NetworkConfig::Of(app);
  config.SetTransport(std::make_shared<relay::EnetTransport>(*cloud.settings, link));
  config.FixedRegion = a.region;
  // Registered in both roles under the same id, which is the id the host spawns with.
  config.RegisterTemplate(kTemplate, "E2EObject",
                          [](engine::SceneObject& o) { o.AddComponent<E2EObject>(); });

  Callbacks callbacks;
  callbacks.host = a.role == "host";
  net::NetworkRunnerTemplate runnerTemplate;
  net::NetworkRunner& runner = runnerTemplate.Instantiate(
      app, (callbacks.host ? "HostRunner_" : "ClientRunner_") + a.session);
  runner.AddCallbacks(&callbacks);
  net::StartGameArgs args;
  args.Mode = callbacks.host ? net::GameMode::Host : net::GameMode::Client;
  args.SessionName = a.session;
  args.IsVisible = !a.hidden;
  // Only a joining peer presents a connection token, copied byte for byte.
  if (!callbacks.host) args.ConnectionToken.assign(a.token.begin(), a.token.end());
  if (!a.auth.empty()) {
    net::AuthenticationValues auth;
    auth.AddAuthParameter("authToken", a.auth);
    args.AuthValues = auth;
  }
  args.TimeoutSeconds = 5;
  engine::Task<net::StartGameResult> start;
  {
    // StartGame and the Shutdown at the end are called from main and not from within Step, so each
    // gets its own scope for this app.
    engine::App::Scope scope(app);
    start = runner.StartGame(args);
  }

  using Clock = std::chrono::steady_clock;
  auto begin = Clock::now(), last = begin;
  bool reported = false;
  // Three things end the run: a signal, a shutdown of the runner, or the time limit.
  while (!stopSignal && !callbacks.done &&
         std::chrono::duration<double>(Clock::now() - begin).count() < a.seconds) {
    auto now = Clock::now();
    // Caps the step after a stall: a pause of 0.5 s still advances the app by only 0.1 s.
    double dt = std::min(0.1, std::chrono::duration<double>(now - last).count());
    last = now;
    app.Step(dt);
    // The start completes while the app is being stepped, so it is polled here and reported once.
    if (!reported && start.IsCompleted()) {
      reported = true;
      if (start.IsFaulted())
        Say("start faulted " + start.Fault());
      else if (start.Result().Ok)
        Say("start ok");
      else
        Say("start failed " + std::to_string(static_cast<int>(start.Result().ShutdownReason)));
      // A failed start still passes through the cleanup below and exits with 0, so a test has to
      // read the printed line rather than the exit status.
      if (start.IsFaulted() || !start.Result().Ok) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  {
    engine::App::Scope scope(app);
    // After a kick or a lost relay the runner may already be down; this covers a signal or the
    // time limit.
    if (runner.IsRunning()) runner.Shutdown(false, net::ShutdownReason::Ok);
  }
  app.Step(0.01);
  Say("exit");
  return 0;
}

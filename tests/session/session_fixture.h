/*
 * Builds a small world for session tests: one loopback cloud, full peers made by AddPeer and bare
 * runner peers made by AddRaw. Time moves only through Frame, which steps the apps and then the
 * cloud; the waiting helpers repeat it until a condition holds. AddPeer subscribes to a peer's
 * events before its first frame, and they end up as strings in SessionPeer::events and hub, with
 * screen calls in FakeScreens::lines. Tests add peers, host with one, pass the returned code to
 * the others and then compare these lists.
 */
#pragma once

// Peers with the real session manager on a loopback cloud of several regions at set pings,
// stepped frame by frame. Each peer has the app's managers, the room templates and fakes of
// the screens the session layer calls; every session event is recorded as a text line.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "core/room/room_templates.h"
#include "core/session/match_maker.h"
#include "core/session/matchmaking_session_policy.h"
#include "core/session/nimbra_auth_client.h"
#include "core/session/session_screens.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_source.h"
#include "engine/preferences.h"
#include "net/network_config.h"
#include "net/network_runner.h"
#include "net/protocol.h"
#include "relay/loopback_cloud.h"
#include "tests/support/frame_stepper.h"

namespace sessiontest {

// Used both as each peer's appVersion and as the default in Advertised, so a plain host's room
// carries the same version as the session peers unless a test passes another.
inline constexpr const char* kVersion = "1.4.2";

// The screens the session layer calls, recorded.
struct FakeScreens : game::IConnectingOverlay,
                     game::IDisconnectPanel,
                     game::ILobbyStartButton,
                     game::IHostBackgroundWarning {
  std::vector<std::string> lines;
  // Not owned; AddPeer sets it, and the start button handler dereferences it, so it must be set
  // before that screen is called.
  engine::App* app = nullptr;

  void ShowLoading(const std::string& message) override { lines.push_back("loading " + message); }
  void HideLoading() override { lines.push_back("loading hidden"); }
  void HideDisconnectUI() override { lines.push_back("disconnect hidden"); }
  // Records the phase at the moment of the press, which lets a test check when the button was used
  // and not just that it was.
  void OnClickedStartGameButton() override {
    auto* gm = app->Singleton<game::GameManager>();
    lines.push_back(std::string("start pressed in ") + game::GamePhaseName(gm->currentGamePhase));
  }
  void ShowPopUp() override { lines.push_back("host warning"); }
  bool Has(const std::string& l) const {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
  size_t Count(const std::string& l) const {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), l));
  }
};

// Drops the session lists a region's lobby sends, so a browse never hears back.
class ListDroppingLink : public net::ClientLink {
 public:
  // Keeps a pointer to the flag, not its value, so a change reaches links that are already open.
  // The flag lives in the transport, which must therefore outlive its links.
  ListDroppingLink(std::unique_ptr<net::ClientLink> inner, const bool* drop)
      : inner_(std::move(inner)), drop_(drop) {}
  void Connect() override { inner_->Connect(); }
  bool Send(net::Channel c, std::span<const uint8_t> d) override { return inner_->Send(c, d); }
  void Flush() override { inner_->Flush(); }
  // A dropped list must not end the poll: returning false would tell the caller that nothing is
  // waiting. With a list followed by another message, one call skips the first and returns the
  // second. After false, out may still hold a dropped event, so callers go by the result.
  bool Poll(net::TransportEvent& out) override {
    while (inner_->Poll(out)) {
      net::MsgType type;
      // The type of the event is tested first, so PeekType looks at the data of received messages
      // only.
      if (*drop_ && out.type == net::TransportEvent::Type::Received &&
          net::PeekType(out.data, type) && type == net::MsgType::SessionList)
        continue;
      return true;
    }
    return false;
  }
  void Disconnect() override { inner_->Disconnect(); }
  net::LinkState State() const override { return inner_->State(); }
  double RttSeconds() const override { return inner_->RttSeconds(); }
  const std::string& Region() const override { return inner_->Region(); }

 private:
  std::unique_ptr<net::ClientLink> inner_;
  const bool* drop_;
};

class ListDroppingTransport : public net::Transport {
 public:
  explicit ListDroppingTransport(std::shared_ptr<net::Transport> inner) : inner_(inner) {}
  std::vector<std::string> Regions() const override { return inner_->Regions(); }
  std::unique_ptr<net::ClientLink> Open(const std::string& region) override {
    auto link = inner_->Open(region);
    // A null link is passed on as it is, because the wrapper would forward its calls to it
    // unchecked.
    if (!link) return link;
    return std::make_unique<ListDroppingLink>(std::move(link), &drop);
  }
  void Service() override { inner_->Service(); }
  // Shared by all links this transport opened. Each session peer has its own transport, so setting
  // it cuts the lists of that peer alone.
  bool drop = false;

 private:
  std::shared_ptr<net::Transport> inner_;
};

struct SessionPeer {
  FakeScreens screens;
  std::vector<std::string> events;
  // What reached the event hub.
  std::vector<std::string> hub;
  game::Audio::ClipTable clips;
  std::shared_ptr<ListDroppingTransport> transport;
  // Last, so the App goes first and nothing it holds outlives the fakes.
  std::unique_ptr<engine::App> app;

  // Runs f with this peer's App as the current one and returns exactly what f returns, references
  // included. The scope ends on return, so work that needs the current App has to happen inside f.
  template <class F>
  decltype(auto) In(F&& f) {
    engine::App::Scope scope(*app);
    return f();
  }
  game::MatchMaker& MM() { return *app->Singleton<game::MatchMaker>(); }
  // May be null when no runner exists, which RoomCode allows for by returning an empty string.
  net::NetworkRunner* Runner() { return MM().Runner(); }
  game::GamePhase Phase() { return app->Singleton<game::GameManager>()->currentGamePhase; }
  // Compares whole lines: "connected" is the note of a client and is not matched by "connected
  // host".
  bool Has(const std::string& e) const {
    return std::find(events.begin(), events.end(), e) != events.end();
  }
  size_t Count(const std::string& e) const {
    return static_cast<size_t>(std::count(events.begin(), events.end(), e));
  }
  // Searching backwards from position 0 can match only at the start, so "failed" counts "failed 8"
  // and "failed 16" but not "auth failed ...".
  size_t CountPrefix(const std::string& prefix) const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                             [&](auto& e) { return e.rfind(prefix, 0) == 0; }));
  }
  bool Logged(const std::string& fragment) const { return app->GetLog().Contains(fragment); }
  size_t LogCount(const std::string& fragment) const { return app->GetLog().Count(fragment); }
  std::string Log() const {
    std::string all;
    for (auto& l : app->GetLog().Lines()) all += l.text + "\n";
    return all;
  }
  // Root objects whose name starts with `prefix` (runners are root objects).
  size_t Objects(const std::string& prefix) const {
    // Destroyed objects can still be listed among the roots, so they are left out of the count.
    size_t n = 0;
    for (auto& r : app->Roots())
      if (!r->IsDestroyed() && r->Name().rfind(prefix, 0) == 0) ++n;
    return n;
  }
  std::string RoomCode() {
    net::NetworkRunner* r = Runner();
    return r ? r->SessionInfo().Name() : std::string();
  }
  int RoomPlayers() {
    // CountPlayers takes no App, so the peer's own must be current for the call.
    return In([] { return game::PlayerRegistry::CountPlayers(); });
  }
};

class SessionFixture : public ::testing::Test, public testsupport::FrameStepper {
 public:
  explicit SessionFixture(std::vector<relay::LoopbackRegion> regions = {{"eu", 20},
                                                                        {"us", 80},
                                                                        {"asia", 150}},
                          relay::LoopbackOptions options = {})
      : FrameStepper(20), cloud_(std::move(regions), std::move(options)) {}

  SessionPeer& AddPeer(const std::string& name) {
    auto p = std::make_unique<SessionPeer>();
    engine::AppOptions opts;
    opts.name = name;
    // Seeds run 100, 101 and so on in the order peers are added: different for each peer, the same
    // in each run.
    opts.seed = 100 + peers_.size();
    p->app = std::make_unique<engine::App>(opts);
    engine::App& app = *p->app;
    // Stays open to the end of AddPeer, so the setup calls that take no App run with the new one
    // current.
    engine::App::Scope scope(app);
    p->transport = std::make_shared<ListDroppingTransport>(cloud_.Transport());
    auto& cfg = net::NetworkConfig::Of(app);
    cfg.SetTransport(p->transport);
    game::RegisterRoomTemplates(cfg);
    app.Prefs().SetString("Nickname", name);

    // One clip for each sound type, named s0, s1 and so on and filled with zeros.
    for (int i = 0; i < game::Audio::kSoundTypeCount; ++i)
      p->clips.push_back(
          engine::AudioClip::Create('s' + std::to_string(i), 10, 1, std::vector<float>(100)));
    // The managers are created ahead of the subscriptions below, which fetch the EventManager as a
    // singleton and dereference it.
    app.CreateObject("GameManager").AddComponent<game::GameManager>();
    app.CreateObject("EventManager").AddComponent<game::EventManager>();
    app.CreateObject("ResourcesManager").AddComponent<game::ResourcesManager>();
    app.CreateObject("AudioService")
        .AddComponent<game::Audio::AudioService>(p->clips, game::Audio::ClipTable{});
    auto& mm = app.CreateObject("MatchMaker").AddComponent<game::MatchMaker>();
    mm.RunnerTemplate = game::MatchMaker::DefaultRunnerTemplate();
    mm.ManagerTemplate = game::kRoomManagerTemplateId;
    mm.appVersion = kVersion;

    // The lambdas and singletons below keep this pointer. It stays valid when p moves into peers_,
    // since only the unique_ptr moves and not the peer.
    SessionPeer* peer = p.get();
    peer->screens.app = &app;
    // One object stands behind all four interfaces, so calls to different screens land in a single
    // list in the order they were made.
    app.SetSingleton<game::IConnectingOverlay>(&peer->screens);
    app.SetSingleton<game::IDisconnectPanel>(&peer->screens);
    app.SetSingleton<game::ILobbyStartButton>(&peer->screens);
    app.SetSingleton<game::IHostBackgroundWarning>(&peer->screens);

    // Copied into each handler; it holds just the peer pointer, so the copies write to the same
    // list.
    auto note = [peer](std::string e) { peer->events.push_back(std::move(e)); };
    mm.onTryHostSession.Add([note] { note("try host"); });
    mm.onTryJoinSession.Add([note] { note("try join"); });
    mm.onTryMatchmaking.Add([note] { note("try matchmaking"); });
    mm.onLobbyConnected.Add([note](bool host) { note(host ? "connected host" : "connected"); });
    mm.onMatchmakingResult.Add([note](bool r) { note(r ? "mm result 1" : "mm result 0"); });
    mm.onMatchmakingLobbyPlayerWait.Add([note] { note("mm lobby wait"); });
    // Reasons are noted by number, so a reason with the value 19 reads "failed 19".
    mm.OnConnectionFailed.Add(
        [note](net::ShutdownReason r) { note("failed " + std::to_string(static_cast<int>(r))); });
    mm.OnVersionMismatch.Add([note](game::VersionMismatchType t) {
      note(std::string("mismatch ") + game::VersionMismatchTypeName(t));
    });
    mm.OnNimbraAuthenticationFailed.Add([note](const game::NimbraAuthFailure& f) {
      note(std::string("auth failed ") + game::NimbraAuthFailureCodeName(f.Code) + " " +
           f.ErrorCode);
    });
    // Kept apart from events, so a failure reported both here and by the session manager does not
    // count twice in one list.
    app.Singleton<game::EventManager>()->OnPlayerFailedToJoin.Add(
        [peer](game::ConnectFailedReason r) {
          peer->hub.push_back("failed to join " + std::to_string(static_cast<int>(r)));
        });
    // Must come before Frame, which steps the peers found in peers_. From here on p is empty and
    // peer is used.
    peers_.push_back(std::move(p));
    // Also moves the peers added earlier and the cloud on by one frame.
    Frame();  // Start hooks
    return *peer;
  }

  // Paused peers get no step while the cloud's clock runs on, so to the others they look like an
  // app that has stopped responding. The cloud advances once per frame, after all the apps,
  // however many peers there are.
  void Frame(double dt = kDt) override {
    for (auto& p : peers_)
      if (!paused_.count(p.get())) p->app->Step(dt);
    for (auto& p : raw_)
      if (p->app) p->app->Step(dt);
    cloud_.Advance(dt);
  }
  // Steps until the peer's operation has ended (not busy).
  bool Settle(SessionPeer& p, double maxSeconds = 30) {
    // Call it after starting an operation, as an idle peer counts as settled. True means that the
    // operation ended, not that it succeeded, and false that maxSeconds ran out.
    return StepUntil([&] { return !p.MM().IsBusy(); }, maxSeconds);
  }

  // Repeating the same call changes nothing, since paused peers are kept in a set.
  void Pause(SessionPeer& p, bool paused) {
    if (paused)
      paused_.insert(&p);
    else
      paused_.erase(&p);
  }

  // Hosts a private room and waits until the host is in its lobby; returns the room code.
  std::string HostRoom(SessionPeer& p) {
    p.MM().TryHostSession();
    EXPECT_TRUE(Settle(p)) << p.Log();
    EXPECT_TRUE(p.Has("connected host")) << p.Log();
    // The expectations above do not stop the helper, so after a failure this can be an empty
    // string.
    return p.RoomCode();
  }
  void JoinRoom(SessionPeer& p, const std::string& code) {
    p.MM().TryJoinSession(code);
    EXPECT_TRUE(Settle(p)) << p.Log();
    EXPECT_TRUE(p.Has("connected")) << p.Log();
  }

  // A plain runner peer (no session manager): hosts or joins with what a test gives it.
  struct RawPeer : net::INetworkRunnerCallbacks {
    std::unique_ptr<engine::App> app;
    // Owned by the App. Null once List or CloseRaws has shut it down, so check it before use on a
    // peer that may have been closed.
    net::NetworkRunner* runner = nullptr;
    bool refuse = false;
    std::vector<std::string> lines;
    void OnConnectRequest(net::NetworkRunner*, net::ConnectRequest& request,
                          std::span<const uint8_t>) override {
      if (refuse) request.Refuse();
    }
    void OnShutdown(net::NetworkRunner*, net::ShutdownReason r) override {
      lines.push_back("shutdown " + std::to_string(static_cast<int>(r)));
    }
    void OnSessionListUpdated(net::NetworkRunner*,
                              const std::vector<net::SessionInfo>& s) override {
      // Each update replaces the former list, and the counter tells an empty list from no answer
      // yet.
      sessions = s;
      ++lists;
    }
    std::vector<net::SessionInfo> sessions;
    int lists = 0;
  };

  RawPeer& AddRaw(const std::string& region) {
    auto p = std::make_unique<RawPeer>();
    engine::AppOptions opts;
    opts.name = "raw";
    opts.seed = 7;
    p->app = std::make_unique<engine::App>(opts);
    auto& cfg = net::NetworkConfig::Of(*p->app);
    // Uses the cloud's transport directly, so the flag for dropping lists has no effect on plain
    // peers.
    cfg.SetTransport(cloud_.Transport());
    cfg.FixedRegion = region;
    game::RegisterRoomTemplates(cfg);
    net::NetworkRunnerTemplate tmpl;
    p->runner = &tmpl.Instantiate(*p->app, "RawRunner");
    // The runner keeps the peer's address, which stays the same when p moves into raw_.
    p->runner->AddCallbacks(p.get());
    raw_.push_back(std::move(p));
    return *raw_.back();
  }
  // A room hosted by a plain runner, advertising `props` (the session manager's defaults
  // unless replaced).
  RawPeer& RawHost(const std::string& region, const std::string& name,
                   net::SessionPropertyMap props, bool visible = true) {
    RawPeer& p = AddRaw(region);
    net::StartGameArgs args;
    args.Mode = net::GameMode::Host;
    args.SessionName = name;
    args.SessionProperties = std::move(props);
    args.IsVisible = visible;
    auto task = p.runner->StartGame(args);
    EXPECT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    // Tests IsCompleted again first, so that the result of a task that timed out is not read.
    EXPECT_TRUE(task.IsCompleted() && task.Result().Ok);
    return p;
  }
  // Does not expect the join to succeed, so tests can use it for refused joins and read the
  // outcome through reason. A join that has not finished in time is reported as Error.
  RawPeer& RawJoin(const std::string& region, const std::string& name, const std::string& token,
                   net::ShutdownReason* reason = nullptr) {
    RawPeer& p = AddRaw(region);
    net::StartGameArgs args;
    args.Mode = net::GameMode::Client;
    args.SessionName = name;
    args.ConnectionToken.assign(token.begin(), token.end());
    auto task = p.runner->StartGame(args);
    EXPECT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    if (reason)
      *reason = task.IsCompleted() ? task.Result().ShutdownReason : net::ShutdownReason::Error;
    return p;
  }
  // The region's plain list (no named session), as a browser sees it.
  std::vector<net::SessionInfo> List(const std::string& region, const std::string& include = "") {
    RawPeer& p = AddRaw(region);
    net::JoinLobbyArgs args;
    args.IncludeSession = include;
    auto task = p.runner->JoinSessionLobby(net::SessionLobby::ClientServer, args);
    // Waits for both, because the join can complete before a list arrives. Counting lists instead
    // of looking at their content lets an empty region finish the wait.
    EXPECT_TRUE(StepUntil([&] { return task.IsCompleted() && p.lists > 0; }));
    // Copied before the shutdown, and returned by value.
    auto list = p.sessions;
    p.runner->Shutdown();
    // Makes CloseRaws pass over this peer, which stays in raw_ and is still stepped.
    p.runner = nullptr;
    return list;
  }
  // Ends every plain runner (their rooms close).
  void CloseRaws() {
    for (auto& raw : raw_) {
      if (raw->runner) raw->runner->Shutdown();
      raw->runner = nullptr;
    }
    // Gives the peers and the cloud two frames to take in the closed rooms. The plain peers
    // themselves are kept, so references to them remain valid.
    Frames(2);
  }

  // Declared before the peers, so it is destroyed after them and their transports.
  relay::LoopbackCloud cloud_;
  // Held by pointer so that the references AddPeer returned survive when the vector grows.
  std::vector<std::unique_ptr<SessionPeer>> peers_;
  std::vector<std::unique_ptr<RawPeer>> raw_;
  std::set<SessionPeer*> paused_;
};

// Gives the property map for RawHost, so a plain host can advertise what the session manager
// would. The version comes last here, to allow a default, but first in CreateProperties.
inline net::SessionPropertyMap Advertised(game::RoomLobbyType type, int mm, int invite,
                                          bool started = false,
                                          const std::string& version = kVersion) {
  return game::MatchmakingSessionPolicy::CreateProperties(version, type, mm, invite, started);
}

}  // namespace sessiontest

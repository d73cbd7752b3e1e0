/*
 * Drives a room through its life on virtual time: AddPeer for each player, Host, Join, EnterLobby,
 * then the ready calls and the start, a chain that HostJoinReadyAndStart runs in one go. AddPeer
 * registers the fakes inside each RoomPeer as that App's singletons, so what the room asks of
 * screens and session ends up as text lines, flags and counters a test can compare. Events of the
 * peer's hub are kept as strings in the same way. Time moves only through Frame, which steps the
 * Apps and then the cloud, and the waits are built on it.
 */
#pragma once

// A room on the loopback cloud: a host and clients as separate engine::App peers, each with the
// app's managers, the room templates, the test mini-game and fakes of the session manager and
// the screens. Stepped frame by frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/room_templates.h"
#include "core/room/screen_hooks.h"
#include "core/room/service_hooks.h"
#include "core/room/session_hooks.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_source.h"
#include "engine/preferences.h"
#include "net/network_config.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/room/test_game.h"
#include "tests/support/frame_stepper.h"

namespace roomtest {

// Every screen entry point, recorded as text lines.
struct FakeScreens : game::IConnectingOverlay,
                     game::IPeerNotifications,
                     game::ICountDownUI,
                     game::IGameCardsCarousel,
                     game::IGameSettingsPopUps,
                     game::IGameSettingsPopUp {
  // Calls in the order they came. Tests compare this text, so its wording is part of the fixture's
  // contract.
  std::vector<std::string> lines;
  // Only the latest value is kept and no line is added. Empty before the first update or when the
  // last one carried no time.
  std::optional<float> countDown;
  // Set by the test. SelectGame records its call but does not change this, so CurrentSelectedGame
  // does not follow it.
  int carouselGame = 0;
  // Opening sets this and nothing here clears it, not even BackInvoked, so a test that needs the
  // pop-up closed has to reset it.
  bool popUpOpen = false;

  void ShowLoading(const std::string& message) override { lines.push_back("loading " + message); }
  void HideLoading() override { lines.push_back("loading hidden"); }
  void ShowNotification(const std::string& message, game::NotificationBgColor color) override {
    // The colour is written as its enum number, so a value of 2 with the text "Hi" gives "notice 2
    // Hi".
    lines.push_back("notice " + std::to_string(static_cast<int>(color)) + " " + message);
  }
  void ShowUI() override { lines.push_back("countdown shown"); }
  void HideUI() override { lines.push_back("countdown hidden"); }
  void UpdateCountDown(std::optional<float> secondsLeft) override { countDown = secondsLeft; }
  void SelectGame(int gameIndex, bool animate) override {
    lines.push_back("carousel " + std::to_string(gameIndex) + (animate ? " animated" : ""));
  }
  int CurrentSelectedGame() const override { return carouselGame; }
  void OpenGameSettingsPopUp(int gameIndex, bool backButtonExit) override {
    popUpOpen = true;
    lines.push_back("popup open " + std::to_string(gameIndex) + (backButtonExit ? " back" : ""));
  }
  // The fake stands in for the pop-up as well, so calls on the open pop-up land in the same lines.
  IGameSettingsPopUp* CurrentOpenPopUp() override { return popUpOpen ? this : nullptr; }
  void UpdateLevelProgressionUI(int progress, bool pioneer) override {
    lines.push_back("popup progress " + std::to_string(progress) + (pioneer ? " pioneer" : ""));
  }
  void BackInvoked() override { lines.push_back("popup back"); }
  void SetLevelSelected(int levelIndex) override {
    lines.push_back("popup level " + std::to_string(levelIndex));
  }
  void SetThemeSelected(int themeIndex) override {
    lines.push_back("popup theme " + std::to_string(themeIndex));
  }
  void HandleNavigationButton() override { lines.push_back("popup navigation"); }

  size_t Count(const std::string& line) const {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  bool Has(const std::string& line) const { return Count(line) > 0; }
  size_t CountPrefix(const std::string& prefix) const {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](auto& l) { return l.rfind(prefix, 0) == 0; }));
  }
};

// The session manager's part: spawns the room manager object on the host's own join (as the
// session layer does) and keeps what the room asked of it.
struct FakeSession : game::IRoomSession, game::ISocialEventsManager, net::INetworkRunnerCallbacks {
  // Set by AddPeer. SetRoomPrivate needs it to find the lobby.
  engine::App* app = nullptr;
  game::RoomLobbyType lobbyType = game::RoomLobbyType::Private;
  game::PlayerLobbyConnectType connectType = game::PlayerLobbyConnectType::Host;
  int matchmakingClosed = 0;
  int intentionalEnd = 0;
  int contentViews = 0;
  std::vector<bool> privateCalls;

  game::RoomLobbyType CurrentLobbyType() const override { return lobbyType; }
  game::PlayerLobbyConnectType LocalPlayerLobbyConnectType() const override { return connectType; }
  // Records the request and changes the local lobby type on any peer, but the lobby's own flags
  // are written on the server alone. On a client, or before the lobby exists, only the local part
  // happens.
  void SetRoomPrivate(bool isPrivate) override {
    privateCalls.push_back(isPrivate);
    lobbyType = isPrivate ? game::RoomLobbyType::Private : game::RoomLobbyType::Matchmaking;
    auto* lobby = app->Singleton<game::LobbyInfo>();
    if (lobby && lobby->Runner() && lobby->Runner()->IsServer()) {
      lobby->isPrivateLobby = isPrivate;
      lobby->isMatchmakingRoom = !isPrivate;
    }
  }
  void CloseMatchmakingBecauseGameStarted() override { ++matchmakingClosed; }
  void MarkIntentionalEndShutdown() override { ++intentionalEnd; }
  void LogMultiplayerContentViewed() override { ++contentViews; }

  void OnPlayerJoined(net::NetworkRunner* runner, net::PlayerRef player) override {
    // The callback comes for other players too. Checking for the host's own join gives the room
    // one manager object; without it, each client that joins would cause another spawn.
    if (runner->IsServer() && player == runner->LocalPlayer())
      runner->Spawn(game::kRoomManagerTemplateId, glm::vec3(0.0f),
                    glm::quat(1.0f, 0.0f, 0.0f, 0.0f), player);
  }
};

struct RoomPeer {
  // Null until MakeRunner and again after Leave. Me and the session calls need it set.
  net::NetworkRunner* runner = nullptr;
  FakeSession session;
  FakeScreens screens;
  std::vector<std::string> events;
  // Indexed by SoundType, the same order in which AddPeer fills it.
  game::Audio::ClipTable clips;
  // Last, so the App goes first and its objects never outlive the fakes they call.
  std::unique_ptr<engine::App> app;

  // Runs `f` with this peer's App current (room statics resolve through it).
  template <class F>
  decltype(auto) In(F&& f) {
    // The App stays current only until f returns, so a result that still depends on the current
    // App has to be used inside f.
    engine::App::Scope scope(*app);
    return f();
  }
  net::PlayerRef Me() const { return runner->LocalPlayer(); }
  // Dereferenced unchecked: AddPeer creates the game manager and event manager, so they exist for
  // as long as the App does.
  game::GameManager& Phases() { return *app->Singleton<game::GameManager>(); }
  game::GamePhase Phase() { return Phases().currentGamePhase; }
  void ChangePhase(game::GamePhase phase) {
    In([&] { Phases().ChangeGameState(phase); });
  }
  game::EventManager& Hub() { return *app->Singleton<game::EventManager>(); }
  // The room objects from here to Local are returned as pointers because they can be missing, for
  // example before the room is up. Callers that may be early check for null.
  game::PlayerRegistry* Registry() { return app->Singleton<game::PlayerRegistry>(); }
  game::LobbyInfo* Lobby() { return app->Singleton<game::LobbyInfo>(); }
  game::GameLoader* Loader() { return app->Singleton<game::GameLoader>(); }
  game::PlayerObject* Local() { return app->Singleton<game::PlayerObject>(); }
  game::PlayerObject* Record(net::PlayerRef p) {
    return In([&] { return game::PlayerRegistry::GetPlayer(p); });
  }
  std::vector<game::PlayerObject*> Players() {
    return In([] { return game::PlayerRegistry::Players(); });
  }
  GameLog& Game() { return app->State<GameLog>(); }
  size_t Logged(const std::string& fragment) const { return app->GetLog().Count(fragment); }
  size_t EventCount(const std::string& e) const {
    return static_cast<size_t>(std::count(events.begin(), events.end(), e));
  }
  // One-shot sources that were given the clip of `sound` (clips are long, so none is reused).
  int Played(game::Audio::SoundType sound) {
    auto* audio = app->Singleton<game::Audio::AudioService>();
    auto& clip = clips[static_cast<size_t>(sound)];
    int n = 0;
    // Compares the clip itself. AddPeer makes a separate clip for each sound type, so two sounds
    // are not mixed up.
    for (auto* s : audio->OneShotPool())
      if (s->Clip() == clip) ++n;
    return n;
  }
};

class RoomFixture : public ::testing::Test, public testsupport::FrameStepper {
 public:
  // StepUntil waits 5 s by default, which is 300 frames. The cloud's one region is the "eu" that
  // AddPeer fixes for each peer.
  RoomFixture() : FrameStepper(5), cloud_({{"eu", 20}}) {}

  // A peer with the app's managers; `nickname` and `avatar` are its stored profile.
  RoomPeer& AddPeer(const std::string& name, const std::string& nickname = "", int avatar = 0) {
    auto p = std::make_unique<RoomPeer>();
    engine::AppOptions opts;
    opts.name = name;
    // The first peer gets seed 11, the second 12, and so on: peers differ from each other while a
    // test repeats exactly.
    opts.seed = 11 + peers_.size();
    p->app = std::make_unique<engine::App>(opts);
    engine::App& app = *p->app;
    engine::App::Scope scope(app);
    auto& cfg = net::NetworkConfig::Of(app);
    cfg.SetTransport(cloud_.Transport());
    cfg.FixedRegion = "eu";
    game::RegisterRoomTemplates(cfg);
    RegisterTestGame(app);
    app.Prefs().SetString("Nickname", nickname);
    app.Prefs().SetInt("AvatarIndex", avatar);

    // One silent clip per sound type, pushed in enum order because Played looks them up by that
    // number.
    for (int i = 0; i < game::Audio::kSoundTypeCount; ++i)
      p->clips.push_back(
          engine::AudioClip::Create('s' + std::to_string(i), 10, 1, std::vector<float>(10000)));
    app.CreateObject("GameManager").AddComponent<game::GameManager>();
    app.CreateObject("EventManager").AddComponent<game::EventManager>();
    app.CreateObject("ResourcesManager").AddComponent<game::ResourcesManager>();
    app.CreateObject("AudioService")
        .AddComponent<game::Audio::AudioService>(p->clips, game::Audio::ClipTable{});

    // The peer is held by unique_ptr, so this address stays good when peers_ grows. The singletons
    // and event handlers below keep it.
    RoomPeer* peer = p.get();
    peer->session.app = &app;
    app.SetSingleton<game::IRoomSession>(&peer->session);
    app.SetSingleton<game::ISocialEventsManager>(&peer->session);
    app.SetSingleton<game::IConnectingOverlay>(&peer->screens);
    app.SetSingleton<game::IPeerNotifications>(&peer->screens);
    app.SetSingleton<game::ICountDownUI>(&peer->screens);
    app.SetSingleton<game::IGameCardsCarousel>(&peer->screens);
    app.SetSingleton<game::IGameSettingsPopUps>(&peer->screens);
    auto& hub = peer->Hub();
    auto note = [peer](std::string e) { peer->events.push_back(std::move(e)); };
    hub.OnPlayerJoined.Add([note] { note("joined"); });
    hub.OnPlayerLeft.Add([note] {
      note("left");
      // The second entry holds the registry's size while the event runs, which lets a test see
      // whether the leaver was already removed.
      note("left with " + std::to_string(game::PlayerRegistry::Players().size()) + " players");
    });
    hub.OnPlayerUpdated.Add([note] { note("updated"); });
    hub.OnPlayerReadyStateChanged.Add([note] { note("ready"); });
    hub.OnGameStart.Add([note] { note("game start"); });
    hub.onRoomPrivateStatusChanged.Add(
        [note](bool p) { note(std::string("private ") + (p ? "1" : "0")); });
    hub.OnLevelSelectionEvent.Add([note](game::LevelSelectionEvent e) {
      note("level event " + std::to_string(static_cast<int>(e)));
    });
    hub.OnPlayerControllerDespawned.Add([note, &app](game::NetworkPlayerController* c) {
      note("controller despawned");
      Note(app, "event controller despawned " +
                    std::to_string(c->Object()->InputAuthority().PlayerId()));
    });
    peers_.push_back(std::move(p));
    return *peer;
  }

  // Peers step in the order they were added and the cloud advances once after them. It also
  // advances when peers are paused, so time goes on for the others.
  void Frame(double dt = kDt) override {
    for (auto& p : peers_)
      if (!paused_.count(p.get())) p->app->Step(dt);
    cloud_.Advance(dt);
  }

  net::NetworkRunner& MakeRunner(RoomPeer& p, const std::string& name) {
    net::NetworkRunnerTemplate tmpl;
    p.runner = &tmpl.Instantiate(*p.app, name);
    // Has to happen before StartGame, since FakeSession spawns the room manager from the host's
    // join callback.
    p.runner->AddCallbacks(&p.session);
    return *p.runner;
  }

  // Hosts the room and waits until the host's own record carries its nickname.
  void Host(RoomPeer& p) {
    auto& r = MakeRunner(p, "HostRunner_ROOM1");
    net::StartGameArgs args;
    args.Mode = net::GameMode::Host;
    args.SessionName = "ROOM1";
    args.PlayerCount = 8;
    auto task = r.StartGame(args);
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    ASSERT_TRUE(task.Result().Ok);
    // A completed start is not enough: the player record is filled in later, and tests read its
    // nickname.
    ASSERT_TRUE(StepUntil([&] { return p.Local() && !p.Local()->Nickname->empty(); }));
    // Set only once every step above has worked. If an assertion returns early on the first
    // hosting, it stays null and HostPeer must not be used.
    host_ = &p;
  }

  // Joins the room and waits until every peer sees the new record with its nickname.
  void Join(RoomPeer& p) {
    auto& r = MakeRunner(p, "ClientRunner_ROOM1");
    net::StartGameArgs args;
    args.Mode = net::GameMode::Client;
    args.SessionName = "ROOM1";
    auto task = r.StartGame(args);
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    ASSERT_TRUE(task.Result().Ok);
    ASSERT_TRUE(StepUntil([&] {
      for (auto& q : peers_) {
        // Peers that are stopped or paused cannot receive the record, so waiting for them would
        // run into the time-out.
        if (!q->runner || !q->runner->IsRunning() || paused_.count(q.get())) continue;
        game::PlayerObject* rec = q->Record(p.Me());
        // An Index of 0 counts as not yet assigned, so the record must have its number as well as
        // its name.
        if (!rec || rec->Nickname->empty() || rec->Index == 0) return false;
      }
      return true;
    }));
    Frames(2);
  }

  // Everyone running enters the lobby, as the session layer does once connected.
  void EnterLobby() {
    // Peers without a running runner keep their phase. Paused ones do change, as this is a direct
    // call and needs no step.
    for (auto& p : peers_)
      if (p->runner && p->runner->IsRunning()) p->ChangePhase(game::GamePhase::Lobby);
    Frames(4);
  }

  // The peers added so far: the first hosts, the others join, all enter the lobby, the clients
  // ready up and the host starts game `gameIndex`.
  void HostJoinReadyAndStart(int gameIndex) {
    // Needs at least one peer. The order of the AddPeer calls decides who hosts.
    Host(*peers_[0]);
    for (size_t i = 1; i < peers_.size(); ++i) Join(*peers_[i]);
    EnterLobby();
    for (size_t i = 1; i < peers_.size(); ++i) {
      RoomPeer* p = peers_[i].get();
      // Each client reports on its own record. The host sends no ready call.
      p->In([&] { p->Local()->Rpc_SetReadyState(true); });
    }
    RoomPeer& host = HostPeer();
    // Asks the host's copy of the registry, because the ready calls need some frames to reach it
    // and it is the host that starts the game.
    ASSERT_TRUE(StepUntil(
        [&] { return host.In([] { return game::PlayerRegistry::IsAllPlayersReady(); }); }));
    host.In([&] {
      // The selection is written first, so it is in place when the start runs.
      host.Lobby()->currentSelectedGameIndex = gameIndex;
      host.Lobby()->HostStartedGame();
    });
  }

  // Stops a peer's runner (the player leaves the room).
  void Leave(RoomPeer& p) {
    p.In([&] { p.runner->Shutdown(true, net::ShutdownReason::Ok); });
    // Clearing the pointer makes Running, EnterLobby and later joins pass over this peer. Its App
    // and recorded events stay for the test to read.
    p.runner = nullptr;
  }

  // Stops stepping a peer: its messages stop, as if its app hung.
  void Pause(RoomPeer& p, bool paused) {
    if (paused)
      paused_.insert(&p);
    else
      paused_.erase(&p);
  }

  std::vector<RoomPeer*> Running() {
    std::vector<RoomPeer*> out;
    // Paused peers are included, since their runners still count as running.
    for (auto& p : peers_)
      if (p->runner && p->runner->IsRunning()) out.push_back(p.get());
    return out;
  }

  RoomPeer& HostPeer() { return *host_; }

  // Declared before peers_ so it is destroyed after them: the Apps use its transport until they
  // are gone.
  relay::LoopbackCloud cloud_;
  std::vector<std::unique_ptr<RoomPeer>> peers_;
  std::set<RoomPeer*> paused_;
  RoomPeer* host_ = nullptr;
};

}  // namespace roomtest

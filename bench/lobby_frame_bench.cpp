// Headless frame cost of a host in the lobby with eight players: the real main scene on every
// peer, built as partygame builds it, and a room hosted and joined through the session manager
// on the loopback cloud. Times the host's frames and a client's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_services_setup.h"
#include "app/command_line.h"
#include "app/menu_scene.h"
#include "call/call_setup.h"
#include "core/app/app_scenes.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "core/session/match_maker_settings.h"
#include "core/session/session_console.h"
#include "core/session/session_setup.h"
#include "engine/app.h"
#include "engine/preferences.h"
#include "engine/scene_object.h"
#include "net/network_config.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kPlayers = 8;

struct LobbyPeer {
  std::unique_ptr<engine::App> app;
  std::ostringstream out;
  std::unique_ptr<game::SessionConsole> console;
};

struct Lobby {
  relay::LoopbackCloud cloud{{{"eu", 20, 0}}};
  std::vector<std::unique_ptr<LobbyPeer>> peers;

  LobbyPeer& Add(const std::string& nickname) {
    auto p = std::make_unique<LobbyPeer>();
    engine::AppOptions options;
    options.name = nickname;
    options.seed = 7 + peers.size();
    p->app = std::make_unique<engine::App>(options);
    engine::App& app = *p->app;
    engine::App::Scope scope(app);
    app.GetScreen().width = 540;
    app.GetScreen().height = 960;
    app.Prefs().SetString("Nickname", nickname);
    net::NetworkConfig::Of(app).SetTransport(cloud.Transport());
    // As partygame builds it, headless.
    game::RegisterAppScenes(app);
    std::string error;
    game::SetUpAppServices(app, game::CommandLine{}, false, error);
    game::AddMainSceneBuilder(app, [](engine::App& a) {
      game::CreateSessionManager(a, game::MatchMakerSettings{}, "1.0.0");
    });
    game::AddMainSceneBuilder(app, game::CreateCallManagers);
    game::AddScreens(app);
    app.LoadScene(game::kBootSceneIndex);
    p->console = std::make_unique<game::SessionConsole>(p->out);
    peers.push_back(std::move(p));
    return *peers.back();
  }
  void Frame() {
    for (auto& p : peers) {
      p->app->Step(kDt);
      p->console->Update(*p->app);
    }
    cloud.Advance(kDt);
  }
  void Seconds(double s) {
    for (double t = 0; t < s; t += kDt) Frame();
  }
  static int Players(engine::App& app) {
    engine::App::Scope scope(app);
    return game::PlayerRegistry::CountPlayers();
  }
  // Every peer past the boot scene; the first hosts, the rest join by the room code.
  bool Build() {
    for (int i = 0; i < kPlayers; ++i) Add(i == 0 ? "Host" : "Guest" + std::to_string(i));
    Seconds(3);
    LobbyPeer& host = *peers[0];
    host.console->Execute(*host.app, "host");
    std::string code;
    for (int f = 0; f < 600 && code.empty(); ++f) {
      Frame();
      engine::App::Scope scope(*host.app);
      net::NetworkRunner* runner =
          game::MatchMaker::I() ? game::MatchMaker::I()->Runner() : nullptr;
      if (runner && runner->IsRunning()) code = runner->SessionInfo().Name();
    }
    if (code.empty()) return false;
    for (size_t i = 1; i < peers.size(); ++i)
      peers[i]->console->Execute(*peers[i]->app, "join " + code);
    for (int f = 0; f < 1200; ++f) {
      Frame();
      bool all = true;
      for (auto& p : peers) all = all && Players(*p->app) == kPlayers;
      if (all) {
        Seconds(1);
        return true;
      }
    }
    return false;
  }
};

int CountObjects(engine::App& app) {
  int n = 0;
  for (const auto& root : app.Roots()) root->VisitObjects(true, [&](engine::SceneObject&) { ++n; });
  return n;
}

// Frames of one peer (0: the host), the others stepped around it untimed.
void LobbyFrame(benchmark::State& state, size_t timed) {
  Lobby lobby;
  if (!lobby.Build()) {
    state.SkipWithError("the room did not fill");
    return;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < lobby.peers.size(); ++i) {
      LobbyPeer& p = *lobby.peers[i];
      auto t0 = std::chrono::steady_clock::now();
      p.app->Step(kDt);
      if (i == timed)
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      p.console->Update(*p.app);
    }
    lobby.cloud.Advance(kDt);
  }
  engine::App& app = *lobby.peers[timed]->app;
  state.counters["objects"] = CountObjects(app);
  state.counters["players"] = Lobby::Players(app);
}

void BM_LobbyFrameHeadless_Host_8Players(benchmark::State& state) {
  LobbyFrame(state, 0);
}
void BM_LobbyFrameHeadless_Client_8Players(benchmark::State& state) {
  LobbyFrame(state, 1);
}

}  // namespace

BENCHMARK(BM_LobbyFrameHeadless_Host_8Players)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);
BENCHMARK(BM_LobbyFrameHeadless_Client_8Players)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);

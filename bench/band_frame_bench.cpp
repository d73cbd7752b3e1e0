// Frame cost of the band game with eight characters on its stage: a host with the real main
// scene (screens, HUD, session manager) and four clients on a loopback cloud, so that five
// players and three bots fill the eight seats. Only the host's frame is timed: headless (scene,
// UI, network, no drawing), and under software GL at 540x960 (an Xvfb of its own is started
// when there is no display).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/render/renderer.h"
#include "engine/window.h"
#include "games/band/band_stage.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/main_scene_peer.h"

namespace {

using namespace engine;

constexpr double kDt = 1.0 / 60.0;
constexpr int kClients = 4;

// The host and its clients, each an App with the real main scene.
struct BandRoom {
  relay::LoopbackCloud cloud{{{"eu", 10}}};
  std::vector<std::unique_ptr<App>> apps;
  std::unique_ptr<Window> window;

  App& Host() { return *apps.front(); }

  App& AddPeer(const std::string& nickname, bool withWindow) {
    apps.push_back(testsupport::MakeMainScenePeer(cloud, nickname, 3 + apps.size(), [&](App& app) {
      if (!withWindow) return;
      WindowOptions o;
      o.vsync = false;
      window = Window::Open(app, o);
    }));
    return *apps.back();
  }
  void StepAll(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      for (auto& a : apps) a->Step(kDt);
      cloud.Advance(kDt);
    }
  }
  template <class F>
  bool StepUntil(F done, double seconds) {
    for (int i = 0; i < seconds * 60; ++i) {
      if (done()) return true;
      StepAll();
    }
    return done();
  }
  template <class F>
  static auto In(App& app, F f) {
    App::Scope scope(app);
    return f();
  }

  // Hosts, joins, readies and starts the band game; false when it did not get there.
  bool Start(bool withWindow) {
    AddPeer("Host", withWindow);
    if (withWindow && !window) return false;
    for (int i = 0; i < kClients; ++i) AddPeer("Guest" + std::to_string(i), false);
    StepAll(150);  // the boot scene
    In(Host(), [] { game::MatchMaker::I()->TryHostSession(); });
    auto phase = [this](App& app) {
      return In(app, [] { return game::GameManager::I()->currentGamePhase; });
    };
    if (!StepUntil([&] { return phase(Host()) == game::GamePhase::Lobby; }, 20)) return false;
    std::string code =
        In(Host(), [] { return game::MatchMaker::I()->Runner()->SessionInfo().Name(); });
    for (size_t i = 1; i < apps.size(); ++i)
      In(*apps[i], [&] { game::MatchMaker::I()->TryJoinSession(code); });
    auto players = [this] {
      return In(Host(), [] { return game::PlayerRegistry::CountPlayers(); });
    };
    if (!StepUntil([&] { return players() == kClients + 1; }, 30)) return false;
    StepAll(60);
    for (size_t i = 1; i < apps.size(); ++i)
      In(*apps[i], [] { game::PlayerObject::Local()->Rpc_SetReadyState(true); });
    if (!StepUntil(
            [&] { return In(Host(), [] { return game::PlayerRegistry::IsAllPlayersReady(); }); },
            10))
      return false;
    In(Host(), [] {
      game::LobbyInfo::I()->currentSelectedGameIndex = 12;
      game::LobbyInfo::I()->HostStartedGame();
    });
    auto seats = [this] {
      auto* stage = Host().FindObjectOfType<game::OurBand::BandStage>();
      return stage ? stage->characters.size() : 0u;
    };
    if (!StepUntil([&] { return seats() == 8 && phase(Host()) == game::GamePhase::Game; }, 20))
      return false;
    StepAll(300);  // past the countdown
    return true;
  }

  // Steps everyone; only the host's frame is timed.
  double TimedFrame() {
    auto begin = std::chrono::steady_clock::now();
    Host().Step(kDt);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    for (size_t i = 1; i < apps.size(); ++i) apps[i]->Step(kDt);
    cloud.Advance(kDt);
    return seconds;
  }
};

void BM_BandSceneEightCharactersHeadless(benchmark::State& state) {
  BandRoom room;
  if (!room.Start(false)) {
    state.SkipWithError("the band game did not start");
    return;
  }
  for (auto _ : state) state.SetIterationTime(room.TimedFrame());
  int nodes = 0;
  for (const auto& root : room.Host().Roots())
    root->VisitObjects(true, [&](SceneObject&) { ++nodes; });
  state.counters["objects"] = nodes;
}
BENCHMARK(BM_BandSceneEightCharactersHeadless)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BandSceneEightCharactersSoftwareGl(benchmark::State& state) {
  BandRoom room;
  if (!room.Start(true)) {
    state.SkipWithError(room.window ? "the band game did not start"
                                    : "no OpenGL window (no display)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(room.TimedFrame());
  const auto& stats = room.window->GetRenderer().LastStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  glm::ivec2 size = room.window->DrawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}
BENCHMARK(BM_BandSceneEightCharactersSoftwareGl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

#pragma once

// A room for frame benchmarks: a host and clients, each an App with the real main scene (screens,
// HUD, session manager), on a loopback cloud; the host may have a window. Only the host's frame
// is timed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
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
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/main_scene_peer.h"

namespace benchsupport {

struct MainSceneRoom {
  static constexpr double kDt = 1.0 / 60.0;

  relay::LoopbackCloud cloud{{{"eu", 10}}};
  std::vector<std::unique_ptr<engine::App>> apps;
  std::unique_ptr<engine::Window> window;

  engine::App& Host() { return *apps.front(); }

  engine::App& AddPeer(const std::string& nickname, bool withWindow) {
    apps.push_back(
        testsupport::MakeMainScenePeer(cloud, nickname, 3 + apps.size(), [&](engine::App& app) {
          if (!withWindow) return;
          engine::WindowOptions o;
          o.vsync = false;
          window = engine::Window::Open(app, o);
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
  static auto In(engine::App& app, F f) {
    engine::App::Scope scope(app);
    return f();
  }
  game::GamePhase Phase(engine::App& app) {
    return In(app, [] { return game::GameManager::I()->currentGamePhase; });
  }

  // Hosts, joins `clients` peers, readies them and starts the game at catalogue `gameIndex`
  // (theme and level 0); false when it did not get there.
  bool Start(int clients, bool withWindow, int gameIndex) {
    AddPeer("Host", withWindow);
    if (withWindow && !window) return false;
    for (int i = 0; i < clients; ++i) AddPeer("Guest" + std::to_string(i), false);
    StepAll(150);  // the boot scene
    In(Host(), [] { game::MatchMaker::I()->TryHostSession(); });
    if (!StepUntil([&] { return Phase(Host()) == game::GamePhase::Lobby; }, 20)) return false;
    std::string code =
        In(Host(), [] { return game::MatchMaker::I()->Runner()->SessionInfo().Name(); });
    for (size_t i = 1; i < apps.size(); ++i)
      In(*apps[i], [&] { game::MatchMaker::I()->TryJoinSession(code); });
    auto players = [this] {
      return In(Host(), [] { return game::PlayerRegistry::CountPlayers(); });
    };
    if (!StepUntil([&] { return players() == clients + 1; }, 30)) return false;
    StepAll(60);
    for (size_t i = 1; i < apps.size(); ++i)
      In(*apps[i], [] { game::PlayerObject::Local()->Rpc_SetReadyState(true); });
    if (!StepUntil(
            [&] { return In(Host(), [] { return game::PlayerRegistry::IsAllPlayersReady(); }); },
            10))
      return false;
    In(Host(), [&] {
      game::LobbyInfo::I()->currentSelectedGameIndex = gameIndex;
      game::LobbyInfo::I()->currentSelectedThemeIndex = 0;
      game::LobbyInfo::I()->currentSelectedLevelIndex = 0;
      game::LobbyInfo::I()->HostStartedGame();
    });
    return StepUntil([&] { return Phase(Host()) == game::GamePhase::Game; }, 20);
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
  // Times the host's frames, then counts what the frame holds: the scene's objects, and with a
  // window its draw calls and triangles.
  void TimeFrames(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(TimedFrame());
    if (!window) {
      int nodes = 0;
      for (const auto& root : Host().Roots())
        root->VisitObjects(true, [&](engine::SceneObject&) { ++nodes; });
      state.counters["objects"] = nodes;
      return;
    }
    const auto& stats = window->GetRenderer().LastStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    glm::ivec2 size = window->DrawableSize();
    state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
  }
};

}  // namespace benchsupport

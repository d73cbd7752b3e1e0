#pragma once

// A room for game benchmarks: a host and its clients, each an App with the real main scene
// (screens, HUD, session and call managers) on one loopback cloud; one peer may draw into a
// window.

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

namespace benchroom {

constexpr double kDt = 1.0 / 60.0;

struct GameRoom {
  relay::LoopbackCloud cloud{{{"eu", 10}}};
  std::vector<std::unique_ptr<engine::App>> apps;
  std::unique_ptr<engine::Window> window;

  engine::App& Host() { return *apps.front(); }

  // `setUp` runs in the new App before its boot scene loads.
  engine::App& AddPeer(const std::string& nickname, bool withWindow,
                       const std::function<void(engine::App&)>& setUp) {
    apps.push_back(
        testsupport::MakeMainScenePeer(cloud, nickname, 3 + apps.size(), [&](engine::App& app) {
          if (withWindow) {
            engine::WindowOptions o;
            o.vsync = false;
            window = engine::Window::Open(app, o);
          }
          if (setUp) setUp(app);
        }));
    return *apps.back();
  }
  engine::App& AddPeer(const std::string& nickname, bool withWindow) {
    return AddPeer(nickname, withWindow, nullptr);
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
  static game::GamePhase Phase(engine::App& app) {
    return In(app, [] { return game::GameManager::I()->currentGamePhase; });
  }

  // With the peers added: the first hosts, the others join and ready up, the host starts
  // `gameIndex`; false when it did not get there.
  bool Start(int gameIndex) {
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
    if (!StepUntil([&] { return players() == static_cast<int>(apps.size()); }, 30)) return false;
    StepAll(60);
    for (size_t i = 1; i < apps.size(); ++i)
      In(*apps[i], [] { game::PlayerObject::Local()->Rpc_SetReadyState(true); });
    if (!StepUntil(
            [&] { return In(Host(), [] { return game::PlayerRegistry::IsAllPlayersReady(); }); },
            10))
      return false;
    In(Host(), [&] {
      game::LobbyInfo::I()->currentSelectedGameIndex = gameIndex;
      game::LobbyInfo::I()->HostStartedGame();
    });
    return true;
  }

  // Steps everyone; only `timed`'s frame is timed.
  double TimedFrame(engine::App& timed) {
    double seconds = 0;
    for (auto& a : apps) {
      auto begin = std::chrono::steady_clock::now();
      a->Step(kDt);
      if (a.get() == &timed)
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    cloud.Advance(kDt);
    return seconds;
  }
  double TimedFrame() { return TimedFrame(Host()); }
};

// A headless frame of a started room: `Room` has Start(bool withWindow), Host() and TimedFrame().
template <class Room>
void TimeHeadlessFrames(benchmark::State& state, const char* notStarted) {
  Room room;
  if (!room.Start(false)) {
    state.SkipWithError(notStarted);
    return;
  }
  for (auto _ : state) state.SetIterationTime(room.TimedFrame());
  int nodes = 0;
  for (const auto& root : room.Host().Roots())
    root->VisitObjects(true, [&](engine::SceneObject&) { ++nodes; });
  state.counters["objects"] = nodes;
}

// A frame of the same room drawn under the machine's OpenGL into its window.
template <class Room>
void TimeWindowFrames(benchmark::State& state, const char* notStarted) {
  Room room;
  if (!room.Start(true)) {
    state.SkipWithError(room.window ? notStarted : "no OpenGL window (no display)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(room.TimedFrame());
  const auto& stats = room.window->GetRenderer().LastStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  glm::ivec2 size = room.window->DrawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}

}  // namespace benchroom

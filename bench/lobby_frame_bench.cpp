// Frame cost of the host's lobby with eight players (the real main scene: party cards, lobby
// block, carousel, popups closed) on a loopback cloud, the host's finger dragging the carousel
// to and fro: headless (layout, events, tweens, the room's ticks, no drawing), and a whole frame
// under software GL at 540x960 (an Xvfb of its own when there is no display). Only the host's
// frame is timed; the seven clients and the cloud step beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/render/renderer.h"
#include "engine/scene_object.h"
#include "engine/window.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/main_scene_peer.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Room {
  relay::LoopbackCloud cloud{{{"eu", 20}}};
  std::vector<std::unique_ptr<engine::App>> apps;
  // Last, so it goes before the App it draws.
  std::unique_ptr<engine::Window> window;

  engine::App& Host() { return *apps.front(); }
  void StepOthers() {
    for (size_t i = 1; i < apps.size(); ++i) apps[i]->Step(kDt);
    cloud.Advance(kDt);
  }
  void Step() {
    Host().Step(kDt);
    StepOthers();
  }
  template <class F>
  bool Until(F done, double seconds = 30) {
    for (int i = 0; i < seconds * 60; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  static void RefuseMicrophone(engine::App& app) {
    engine::Permissions& p = app.GetPlatform().Permissions();
    p.SetGranted(engine::Permission::Microphone, false);
    p.SetDialogAnswer(engine::PermissionAnswer::DeniedAndDontAskAgain);
  }
  static game::GamePhase Phase(engine::App& app) {
    engine::App::Scope scope(app);
    return game::GameManager::I()->currentGamePhase;
  }
  // Eight players in the host's lobby; false when the room did not come together.
  bool Build(bool drawn, bool voice = true) {
    for (int i = 0; i < 8; ++i)
      apps.push_back(testsupport::MakeMainScenePeer(cloud, "Player" + std::to_string(i + 1), 40 + i,
                                                    [&](engine::App& app) {
                                                      if (!voice) RefuseMicrophone(app);
                                                      if (!drawn || i > 0) return;
                                                      engine::WindowOptions o;
                                                      o.vsync = false;
                                                      window = engine::Window::Open(app, o);
                                                    }));
    if (drawn && !window) return false;
    for (int i = 0; i < 150; ++i) Step();
    std::string code;
    {
      engine::App::Scope scope(Host());
      game::MatchMaker::I()->TryHostSession();
    }
    if (!Until([&] { return Phase(Host()) == game::GamePhase::Lobby; })) return false;
    {
      engine::App::Scope scope(Host());
      code = game::MatchMaker::I()->Runner()->SessionInfo().Name();
    }
    for (size_t i = 1; i < apps.size(); ++i) {
      engine::App::Scope scope(*apps[i]);
      game::MatchMaker::I()->TryJoinSession(code);
      if (!Until([&] { return Phase(*apps[i]) == game::GamePhase::Lobby; })) return false;
    }
    return Until([&] {
      engine::App::Scope scope(Host());
      return game::PlayerRegistry::CountPlayers() == 8;
    });
  }
};

// One frame of a finger dragging the carousel to and fro across the middle of the screen.
void Drag(engine::App& app, int frame) {
  glm::vec2 size{static_cast<float>(app.GetScreen().width),
                 static_cast<float>(app.GetScreen().height)};
  int phase = frame % 120;
  float x = size.x * (0.5f + 0.3f * std::sin(static_cast<float>(phase) / 120.0f * 6.2832f));
  glm::vec2 at{x, size.y * 0.6f};
  engine::Input& in = app.GetInput();
  if (phase == 0)
    in.PushPointerDown(-1, at);
  else if (phase == 119)
    in.PushPointerUp(-1, at);
  else
    in.PushPointerMove(-1, at);
}

void Run(benchmark::State& state, Room& room) {
  int frame = 0;
  for (auto _ : state) {
    Drag(room.Host(), frame++);
    auto start = std::chrono::steady_clock::now();
    room.Host().Step(kDt);
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    room.StepOthers();
  }
  int nodes = 0;
  for (const auto& root : room.Host().Roots())
    root->VisitObjects(true, [&](engine::SceneObject&) { ++nodes; });
  state.counters["nodes"] = nodes;
}

void BM_LobbyFrameEightPlayersHeadless(benchmark::State& state) {
  Room room;
  if (!room.Build(false)) {
    state.SkipWithError("the room of eight did not come together");
    return;
  }
  Run(state, room);
}
BENCHMARK(BM_LobbyFrameEightPlayersHeadless)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_LobbyFrameEightPlayersHeadlessNoVoice(benchmark::State& state) {
  Room room;
  if (!room.Build(false, false)) {
    state.SkipWithError("the room of eight did not come together");
    return;
  }
  Run(state, room);
}
BENCHMARK(BM_LobbyFrameEightPlayersHeadlessNoVoice)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_LobbyFrameEightPlayersSoftwareGl(benchmark::State& state) {
  Room room;
  if (!room.Build(true)) {
    state.SkipWithError("no OpenGL window, or the room of eight did not come together");
    return;
  }
  Run(state, room);
  const auto& stats = room.window->GetRenderer().LastStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["ui_batches"] = stats.uiBatches;
  glm::ivec2 size = room.window->DrawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}
BENCHMARK(BM_LobbyFrameEightPlayersSoftwareGl)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

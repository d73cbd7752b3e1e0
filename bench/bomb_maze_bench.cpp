// The bomb maze with eight seats: a host and four clients with the real main scene on a
// loopback cloud, a bot playing every player's seat and three more filling the large maze.
// Figures: the host's frame (one network tick with physics, bots, explosions and effects,
// headless), a client's frame under software GL at 540x960 (an Xvfb of its own is started when
// there is no display) and the bytes a client sends and receives per second of play.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/game_room.h"
#include "core/app/game_catalogue.h"
#include "core/room/autoplay.h"
#include "core/room/game_loader.h"
#include "engine/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/gc_vadiduriz.h"

namespace {

using namespace engine;
using game::Vadiduriz::GameLogic;

constexpr int kClients = 4;
// Frames timed per run: the match is still on by then (a whole match takes minutes).
constexpr int kFrames = 900;

struct MazeRoom : benchroom::GameRoom {
  // The peer with the window: 0 the host, 1 the first client.
  bool Start(int windowPeer) {
    for (int i = 0; i <= kClients; ++i)
      AddPeer(i ? "Guest" + std::to_string(i) : "Host", i == windowPeer && windowPeer >= 0,
              [](App& app) { game::AutoPlay::Of(app).enabled = true; });
    if (windowPeer >= 0 && !window) return false;
    if (!GameRoom::Start(game::GameIndexOfKey("bomb_maze"))) return false;
    if (!StepUntil(
            [&] {
              GameLogic* logic = Logic(Host());
              return logic && logic->configDone && Phase(Host()) == game::GamePhase::Game;
            },
            30))
      return false;
    StepAll(300);  // past the countdown
    return true;
  }
  static GameLogic* Logic(App& app) {
    return In(app, [] {
      game::GameLoader* loader = game::GameLoader::Instance();
      auto* gc = loader
                     ? dynamic_cast<game::Vadiduriz::GC_Vadiduriz*>(loader->currentGameController)
                     : nullptr;
      return gc ? gc->gameLogic : nullptr;
    });
  }
  void Count(benchmark::State& state) {
    GameLogic* logic = Logic(Host());
    state.counters["seats"] = logic ? static_cast<double>(logic->spawnedPlayers.size()) : 0;
    state.counters["alive"] = logic ? logic->AlivePlayerCount() : 0;
  }
};

void BM_BombMazeHostTickEightSeats(benchmark::State& state) {
  MazeRoom room;
  if (!room.Start(-1)) {
    state.SkipWithError("the bomb maze did not start");
    return;
  }
  for (auto _ : state) state.SetIterationTime(room.TimedFrame());
  room.Count(state);
}
BENCHMARK(BM_BombMazeHostTickEightSeats)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFrames);

void BM_BombMazeClientFrameSoftwareGl(benchmark::State& state) {
  MazeRoom room;
  if (!room.Start(1)) {
    state.SkipWithError(room.window ? "the bomb maze did not start"
                                    : "no OpenGL window (no display)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(room.TimedFrame(*room.apps[1]));
  const auto& stats = room.window->GetRenderer().LastStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["ui_batches"] = stats.uiBatches;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  int meshes = 0, emitters = 0;
  for (const auto& root : room.apps[1]->Roots())
    root->VisitObjects(false, [&](SceneObject& o) {
      for (const auto& c : o.Components()) {
        if (!c->IsEnabled()) continue;
        if (dynamic_cast<MeshRenderer*>(c.get())) ++meshes;
        if (auto* ps = dynamic_cast<ParticleSystem*>(c.get()); ps && ps->UsedSlots() > 0)
          ++emitters;
      }
    });
  state.counters["mesh_renderers"] = meshes;
  state.counters["live_emitters"] = emitters;
  glm::ivec2 size = room.window->DrawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
  room.Count(state);
}
BENCHMARK(BM_BombMazeClientFrameSoftwareGl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFrames / 3);

// Bytes per second of play, the mean over the clients; the time is the game's.
void BM_BombMazeClientBytesPerSecond(benchmark::State& state) {
  MazeRoom room;
  if (!room.Start(-1)) {
    state.SkipWithError("the bomb maze did not start");
    return;
  }
  auto totals = [&room](bool received) {
    uint64_t bytes = 0;
    for (size_t i = 1; i < room.apps.size(); ++i)
      bytes += MazeRoom::In(*room.apps[i], [&] {
        const auto& s = game::MatchMaker::I()->Runner()->GetStats();
        return received ? s.bytesReceived : s.bytesSent;
      });
    return bytes;
  };
  const uint64_t in0 = totals(true), out0 = totals(false);
  int frames = 0;
  for (auto _ : state) {
    room.StepAll();
    ++frames;
  }
  const double seconds = frames * benchroom::kDt * kClients;
  state.counters["received_B_per_s"] = static_cast<double>(totals(true) - in0) / seconds;
  state.counters["sent_B_per_s"] = static_cast<double>(totals(false) - out0) / seconds;
  room.Count(state);
}
BENCHMARK(BM_BombMazeClientBytesPerSecond)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

}  // namespace

// The drawing game's costs: the stroke commands of a whole 45-second round of eight players
// replayed onto their boards (target: under 50 ms), the PNG export of eight drawn boards, and
// the bytes per second a drawing player sends (target: under 4 KB/s while drawing), measured
// on a loopback room of two main-scene peers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/random.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "games/draw_it/brush_texture.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/world_drawing_canvas.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/main_scene_peer.h"

namespace {

using game::DrawIt::Color32;
using game::DrawIt::WorldDrawingCanvas;

// Simulated step of one frame; the room advances by this much however long the frame takes to
// compute.
constexpr double kDt = 1.0 / 60.0;

// One stroke command as a board receives it.
struct Command {
  // A stroke is one Snapshot, one Dot, its Segments and one End, in that order; Snapshot and End
  // use none of the other fields.
  enum Kind { Snapshot, Dot, Segment, End } kind;
  glm::vec2 a{0}, b{0};
  Color32 color;
  int size = 0;
};

// What one player sends in a 45-second round: strokes of one segment per frame, drawing about
// 70 % of the time, pen sizes 4 to 8 and now and then the eraser (20 to 40).
std::vector<Command> RoundOfStrokes(uint64_t seed) {
  std::vector<Command> out;
  // The added 1 keeps the state from being zero for the small seeds used here; the xorshift below
  // would stay at zero for good. The same seed gives the same strokes, so runs can be compared.
  uint64_t s = seed * 2654435761u + 1;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // Gives steps of 1/10000 from 0 up to 0.9999, so a product cast to int never reaches its upper
    // bound.
    return static_cast<float>(s % 10000) / 10000.0f;
  };
  int frame = 0;
  const int frames = 45 * 60;
  while (frame < frames) {
    bool eraser = next() < 0.1f;
    // 20 to 79 segments, one per frame. The loop below also stops at the end of the round, so the
    // last stroke can be shorter but still gets its End.
    int length = 20 + static_cast<int>(next() * 60);
    glm::vec2 p{next(), next()};
    glm::vec2 v{next() - 0.5f, next() - 0.5f};
    Color32 color = eraser ? game::DrawIt::kWhite : Color32{20, 20, 30, 255};
    out.push_back({Command::Snapshot});
    out.push_back({Command::Dot, p, p, color, eraser ? 20 : 4});
    for (int i = 0; i < length && frame < frames; ++i, ++frame) {
      // Bends the heading a little each frame; normalising it leaves the length of the step to the
      // next line alone.
      v = glm::normalize(v + glm::vec2(next() - 0.5f, next() - 0.5f) * 0.6f);
      // A step covers 0.005 to 0.025 of the board, and clamping keeps the point within 0 to 1 at
      // the edges.
      glm::vec2 q = glm::clamp(p + v * (0.005f + 0.02f * next()), glm::vec2(0), glm::vec2(1));
      // Truncation gives widths of 20 to 39 for the eraser and 4 to 7 for the pen, drawn anew for
      // each segment.
      int size = eraser ? 20 + static_cast<int>(next() * 20) : 4 + static_cast<int>(next() * 4);
      out.push_back({Command::Segment, p, q, color, size});
      p = q;
    }
    out.push_back({Command::End});
    // The pause lasts 0 to 29 frames and adds no commands, only time.
    frame += static_cast<int>(next() * 30);  // lifting the finger
  }
  return out;
}

// Maps each recorded command to the one board call that performs it; the board keeps whatever
// state a stroke needs between calls.
void Apply(WorldDrawingCanvas& board, const Command& c) {
  switch (c.kind) {
    case Command::Snapshot:
      board.SaveUndoState();
      break;
    case Command::Dot:
      board.DrawPoint(c.a, c.color, c.size);
      break;
    case Command::Segment:
      board.DrawSegment(c.a, c.b, c.color, c.size);
      break;
    case Command::End:
      board.NotifyStrokeEnd();
      break;
  }
}

struct Boards {
  engine::App app;
  // Declared after app, so it is entered once the app exists and left before the app is destroyed.
  // The board pointers below refer to components of the app's objects and are valid only as long
  // as it is.
  engine::App::Scope scope{app};
  std::vector<WorldDrawingCanvas*> boards;
  Boards() {
    auto brush = game::DrawIt::MakeSoftBrushTexture();
    for (int i = 0; i < 8; ++i) {
      engine::SceneObject& o = app.CreateObject("Board" + std::to_string(i));
      o.AddComponent<engine::SpriteRenderer>();
      auto& board = o.AddComponent<WorldDrawingCanvas>();
      board.brushTexture = brush;
      board.debugUndoLogs = false;
      boards.push_back(&board);
    }
  }
};

void BM_ReplayRoundOfEightPlayers(benchmark::State& state) {
  std::vector<std::vector<Command>> players;
  size_t commands = 0;
  for (int i = 0; i < 8; ++i) {
    // The strokes are made outside the timed loop, with seeds 1 to 8, so that only the drawing is
    // measured.
    players.push_back(RoundOfStrokes(static_cast<uint64_t>(i + 1)));
    commands += players.back().size();
  }
  Boards b;
  for (auto _ : state) {
    // Clearing is part of the timed work and gives every iteration blank boards to start from.
    for (WorldDrawingCanvas* board : b.boards) board->ClearCanvas();
    for (size_t p = 0; p < players.size(); ++p)
      for (const Command& c : players[p]) Apply(*b.boards[p], c);
    // This is the board's own Apply, called once per board after all its commands, not the free
    // function above.
    for (WorldDrawingCanvas* board : b.boards) board->Apply();
  }
  state.counters["commands_per_round"] = static_cast<double>(commands);
  // The library multiplies the count by the iterations and divides by the time: 20000 commands in
  // 10 iterations taking 0.5 s would show as 400000 per second.
  state.counters["commands_per_s"] = benchmark::Counter(
      static_cast<double>(commands), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReplayRoundOfEightPlayers)->Unit(benchmark::kMillisecond);

void BM_ExportEightBoards(benchmark::State& state) {
  Boards b;
  // Draws the same eight rounds as the replay benchmark, before timing starts, so the loop
  // measures the export alone.
  for (size_t p = 0; p < b.boards.size(); ++p)
    for (const Command& c : RoundOfStrokes(p + 1)) Apply(*b.boards[p], c);
  size_t bytes = 0;
  for (auto _ : state) {
    // Reset each time, so the counter holds the size of one export of the eight boards and not a
    // sum over iterations.
    bytes = 0;
    for (WorldDrawingCanvas* board : b.boards) bytes += board->ExportPNG().size();
  }
  state.counters["png_bytes_8_boards"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportEightBoards)->Unit(benchmark::kMillisecond);

// --- Bytes a drawing player sends

struct Room : testsupport::FrameStepper {
  Room() : FrameStepper(30) {}
  // Declared before apps, so the peers that were made with this cloud are destroyed first.
  relay::LoopbackCloud cloud{{{"eu", 20}}};
  std::vector<std::unique_ptr<engine::App>> apps;
  void Frame(double dt = kDt) override {
    // Both peers step before the cloud advances by the same dt, which keeps the room on one
    // simulated clock.
    for (auto& a : apps) a->Step(dt);
    cloud.Advance(dt);
  }
  static game::GamePhase Phase(engine::App& app) {
    // Two apps live in this process, so the scope selects whose GameManager the lookup returns.
    engine::App::Scope scope(app);
    return game::GameManager::I()->currentGamePhase;
  }
  static game::DrawIt::GameLogic* Logic(engine::App& app) {
    engine::App::Scope scope(app);
    return game::DrawIt::GameLogic::I();
  }
  // A host and a guest in the drawing game's Drawing state.
  bool Build() {
    for (int i = 0; i < 2; ++i)
      apps.push_back(
          testsupport::MakeMainScenePeer(cloud, "Player" + std::to_string(i + 1), 70 + i));
    // Lets both peers run for 150 frames, 2.5 simulated seconds, before the host opens a session.
    for (int i = 0; i < 150; ++i) Frame();
    std::string code;
    {
      engine::App::Scope scope(*apps[0]);
      game::MatchMaker::I()->TryHostSession();
    }
    if (!StepUntil([&] { return Phase(*apps[0]) == game::GamePhase::Lobby; })) return false;
    {
      engine::App::Scope scope(*apps[0]);
      // The session's name serves as the join code; it is read only after the host has reached the
      // lobby.
      code = game::MatchMaker::I()->Runner()->SessionInfo().Name();
    }
    {
      engine::App::Scope scope(*apps[1]);
      game::MatchMaker::I()->TryJoinSession(code);
    }
    if (!StepUntil([&] { return Phase(*apps[1]) == game::GamePhase::Lobby; })) return false;
    // Entering the lobby resets the ready flag on the next frame.
    for (int i = 0; i < 10; ++i) Frame();
    {
      engine::App::Scope scope(*apps[1]);
      game::PlayerObject::Local()->Rpc_SetReadyState(true);
    }
    // The guest set its flag in its own app, so the host is polled until it sees everyone ready;
    // only then is the game started.
    if (!StepUntil([&] {
          engine::App::Scope scope(*apps[0]);
          return game::PlayerRegistry::IsAllPlayersReady();
        }))
      return false;
    {
      engine::App::Scope scope(*apps[0]);
      game::LobbyInfo::I()->currentSelectedGameIndex = 0;
      game::LobbyInfo::I()->HostStartedGame();
    }
    // Waits on the guest, not the host, for both the state and its controller, because the
    // benchmark uses that controller without a null check.
    return StepUntil(
        [&] {
          auto* l = Logic(*apps[1]);
          return l && l->currentInLevelState == game::DrawIt::DrawItInLevelState::Drawing &&
                 l->localPlayerController.Get();
        },
        20);
  }
};

uint64_t SentBytes(engine::App& app) {
  engine::App::Scope scope(app);
  // A running total since the runner began counting, so callers subtract two readings.
  return game::MatchMaker::I()->Runner()->GetStats().bytesSent;
}

void BM_BytesPerSecondWhileDrawing(benchmark::State& state) {
  Room room;
  if (!room.Build()) {
    state.SkipWithError("the room did not reach the drawing state");
    return;
  }
  engine::App& guest = *room.apps[1];
  auto* logic = Room::Logic(guest);
  game::DrawIt::PlayerController* me = logic->localPlayerController.Get();
  constexpr int kFrames = 20 * 60;
  double idle = 0, drawing = 0;
  for (auto _ : state) {
    // Ten seconds idle in the drawing state, then twenty of a finger always moving.
    uint64_t before = SentBytes(guest);
    for (int i = 0; i < 10 * 60; ++i) room.Frame();
    // 600 frames of 1/60 s are 10 simulated seconds, hence the divisor.
    idle = static_cast<double>(SentBytes(guest) - before) / 10.0;
    before = SentBytes(guest);
    for (int i = 0; i < kFrames; ++i) {
      engine::App::Scope scope(guest);
      float t = static_cast<float>(i) * static_cast<float>(kDt);
      // Follows a curve that stays within 0.1 to 0.9 on both axes, so the finger never leaves the
      // board.
      glm::vec2 uv{0.5f + 0.4f * std::sin(t * 3.1f), 0.5f + 0.4f * std::sin(t * 4.3f)};
      // A new stroke begins every 120 frames, or 2 s, giving ten in the 1200 frames. At frame 0
      // there is no earlier stroke to lift.
      if (i % 120 == 0) {
        if (i) me->StrokeUp();
        me->StrokeDown(uv);
      } else {
        me->StrokeDrag(uv);
      }
      room.Frame();
    }
    // Divides by simulated time, 1200 / 60 = 20 s, so the speed of the machine does not change the
    // rate.
    drawing = static_cast<double>(SentBytes(guest) - before) / (kFrames * kDt);
  }
  state.counters["idle_bytes_per_s"] = idle;
  state.counters["drawing_bytes_per_s"] = drawing;
}
// One pass already plays 30 simulated seconds, and the counters would keep only the last pass's
// figures.
BENCHMARK(BM_BytesPerSecondWhileDrawing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

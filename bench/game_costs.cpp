// What each game costs, one row per game: a host and seven clients with the real main scene on
// a loopback cloud, every seat played (by the game's bots, scripts or recorded tracks where it
// has them), the call on as in every room. After the game's set-up and countdown, for a number
// of frames:
//   host ms      the host's whole frame (network, ticks, physics, scene, UI; headless)
//   down / up    bytes per second each client receives and sends, the mean over the clients:
//                the runner's payload, and on the wire with 40 bytes a packet of IPv4, UDP and
//                ENet headers
//   GL ms        the first client's whole frame drawn under the machine's OpenGL at 540x960
//                (an Xvfb of its own when there is no display), with its draw calls, UI
//                batches and triangles
//
//   game_costs [--games NAME,...] [--frames N] [--clients N] [--no-gl] [--repeat N] [--verbose]
//
// A game that lands adds its row to kRows.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game_room.h"
#include "core/app/game_catalogue.h"
#include "core/room/autoplay.h"
#include "core/room/game_report.h"
#include "engine/asset_path.h"
#include "engine/render/renderer.h"
#include "games/draw_it/draw_it_bot.h"
#include "games/paint_hide/paint_commands.h"
#include "games/trap_platformer/input_collector.h"
#include "tests/support/x_server.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

namespace {

using benchroom::GameRoom;
using benchroom::kDt;

// --- How the seats are played

void BotsPlay(engine::App& app) {
  game::AutoPlay::Of(app).enabled = true;
}

void ScriptDraws(engine::App& app) {
  app.State<game::DrawIt::DrawItBotSettings>().enabled = true;
}

// Every player plays the level's recorded track.
void RecordedTracks(engine::App& app) {
  std::string error = "no tracks in the assets";
  auto track = engine::FindAsset("trap_platformer/tracks/meadow_01.json");
  if (!track || !game::ZivuZazarave::SetInputTracks(app, track->parent_path(), &error))
    std::fprintf(stderr, "game_costs: %s\n", error.c_str());
}

// A hider, every four seconds: walks for two, then opens its paint panel and paints six
// strokes on itself.
void PaintHider(engine::App& app, int frame) {
  auto paint = [&app](const std::string& command) {
    game::PaintAndSeek::ExecutePaintCommand(app, "paint " + command);
  };
  const int t = frame % 240;
  if (t == 0) {
    const float a = static_cast<float>(frame / 240) * 1.7f;
    paint("move " + std::to_string(std::sin(a)) + " " + std::to_string(std::cos(a)));
  } else if (t == 119) {
    paint("move 0 0");
  } else if (t == 120) {
    paint("open");
  } else if (t >= 130 && t <= 230 && t % 20 == 10) {
    paint("stroke");
  } else if (t == 235) {
    paint("close");
  }
}

// A hunter walks about and looks around.
void PaintHunter(engine::App& app, int frame) {
  if (frame % 10) return;
  const float a = static_cast<float>(frame) * 0.01f;
  game::PaintAndSeek::ExecutePaintCommand(
      app,
      "paint look " + std::to_string(std::fmod(static_cast<float>(frame) * 0.8f, 360.0f)) + " 0.5");
  if (frame % 120 == 0)
    game::PaintAndSeek::ExecutePaintCommand(
        app, "paint move " + std::to_string(std::sin(a)) + " " + std::to_string(std::cos(a)));
}

// --- The games

struct Row {
  const char* name;
  const char* gameKey;
  // From the moment every peer plays in the Game phase to the first measured frame.
  double warmupSeconds;
  // Each peer, before its boot scene loads.
  void (*prepare)(engine::App&) = nullptr;
  // Each peer, before each of its frames in the game (frame counted from the Game phase).
  void (*drive)(engine::App&, int frame) = nullptr;
  int theme = 0, level = 0;
};

const Row kRows[] = {
    {"band", "band", 5},
    {"quiz", "closest_answer", 5},
    {"paint hide", "paint_hide", 8, nullptr, PaintHider},
    {"paint hunt", "paint_hide", 38, nullptr, PaintHunter},
    {"bomb maze", "bomb_maze", 5, BotsPlay},
    {"drawing", "draw_it", 3, ScriptDraws},
    // A level of 26 s of play; the first levels' ends (eight ragdolls pulled into the goal) and the
    // next level's load.
    {"platformer", "trap_platformer", 5, RecordedTracks, nullptr, 0, 4},
    {"platf. ends", "trap_platformer", 7.5, RecordedTracks},
};

// --- Measuring

struct Options {
  std::vector<std::string> games;
  int frames = 600;
  int clients = 7;
  bool gl = true;
  int repeat = 1;
  // Prints what the host's game reports, with the frame.
  bool verbose = false;
};

struct Figures {
  bool ok = false;
  std::string why;
  std::vector<double> hostMs;
  double downPayload = 0, downWire = 0, upPayload = 0, upWire = 0;
  double glMs = -1;
  double drawCalls = 0, uiBatches = 0, triangles = 0;
};

constexpr double kHeaderBytesPerPacket = 40;

// Kept out of line so that a profiler can be told to count the host's frames alone:
//   valgrind --tool=callgrind --instr-atstart=no --toggle-collect='*StepHostFrame*' game_costs
// (the measured frames run instrumented, the set-up at full speed).
[[gnu::noinline]] void StepHostFrame(engine::App& host) {
  host.Step(kDt);
}

void InstrumentMeasuredFrames(bool on) {
#if __has_include(<valgrind/callgrind.h>)
  if (on)
    CALLGRIND_START_INSTRUMENTATION;
  else
    CALLGRIND_STOP_INSTRUMENTATION;
#else
  (void)on;
#endif
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Figures Measure(const Row& row, const Options& options) {
  Figures f;
  const int index = game::GameIndexOfKey(row.gameKey);
  if (index < 0) {
    f.why = "not in the catalogue";
    return f;
  }
  GameRoom room;
  for (int i = 0; i <= options.clients; ++i) {
    const bool window = options.gl && i == 1;
    room.AddPeer(i ? "Guest" + std::to_string(i) : "Host", window, [&](engine::App& app) {
      if (row.prepare) row.prepare(app);
    });
    if (window && !room.window) {
      f.why = "no OpenGL window (no display)";
      return f;
    }
  }
  int frame = 0;
  if (options.verbose)
    room.Host().State<game::GameReports>().OnReport.Add([&frame](const std::string& line) {
      std::fprintf(stderr, "  [%d] %s\n", frame, line.c_str());
    });
  if (!room.Start(index, row.theme, row.level)) {
    f.why = "the room did not start the game";
    return f;
  }
  if (!room.StepUntil([&] { return room.AllInGame(); }, 60)) {
    f.why = "not every peer reached the game";
    return f;
  }
  auto step = [&](bool measured, double* glSeconds) {
    for (size_t i = 0; i < room.apps.size(); ++i) {
      engine::App& app = *room.apps[i];
      if (row.drive) GameRoom::In(app, [&] { row.drive(app, frame); });
      const auto begin = std::chrono::steady_clock::now();
      if (i == 0) {
        StepHostFrame(app);
        if (measured) f.hostMs.push_back(1000 * Seconds(begin));
      } else {
        app.Step(kDt);
        if (i == 1 && glSeconds) *glSeconds += Seconds(begin);
      }
    }
    room.cloud.Advance(kDt);
    ++frame;
  };
  for (int i = 0; i < row.warmupSeconds * 60; ++i) step(false, nullptr);
  if (!room.AllInGame()) {
    f.why = "the game ended during the warm-up";
    return f;
  }
  uint64_t in0 = 0, inPackets0 = 0, out0 = 0, outPackets0 = 0;
  auto sum = [&](uint64_t& in, uint64_t& inPackets, uint64_t& out, uint64_t& outPackets) {
    in = inPackets = out = outPackets = 0;
    for (size_t i = 1; i < room.apps.size(); ++i) {
      const auto s = GameRoom::RunnerStats(*room.apps[i]);
      in += s.bytesReceived;
      inPackets += s.packetsReceived;
      out += s.bytesSent;
      outPackets += s.packetsSent;
    }
  };
  sum(in0, inPackets0, out0, outPackets0);
  double glSeconds = 0;
  InstrumentMeasuredFrames(true);
  for (int i = 0; i < options.frames; ++i) {
    step(true, &glSeconds);
    if (room.window) {
      const auto& stats = room.window->GetRenderer().LastStats();
      f.drawCalls += stats.drawCalls;
      f.uiBatches += stats.uiBatches;
      f.triangles += static_cast<double>(stats.triangles);
    }
  }
  InstrumentMeasuredFrames(false);
  uint64_t in1, inPackets1, out1, outPackets1;
  sum(in1, inPackets1, out1, outPackets1);
  const double clientSeconds = options.clients * options.frames * kDt;
  f.downPayload = static_cast<double>(in1 - in0) / clientSeconds;
  f.downWire = f.downPayload +
               kHeaderBytesPerPacket * static_cast<double>(inPackets1 - inPackets0) / clientSeconds;
  f.upPayload = static_cast<double>(out1 - out0) / clientSeconds;
  f.upWire = f.upPayload +
             kHeaderBytesPerPacket * static_cast<double>(outPackets1 - outPackets0) / clientSeconds;
  if (room.window) {
    f.glMs = 1000 * glSeconds / options.frames;
    f.drawCalls /= options.frames;
    f.uiBatches /= options.frames;
    f.triangles /= options.frames;
  }
  f.ok = room.AllInGame();
  if (!f.ok) f.why = "the game ended while measured";
  return f;
}

double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void PrintRow(const Row& row, const Figures& f) {
  if (!f.ok) {
    std::printf("| %-10s | %s |\n", row.name, f.why.c_str());
    std::fflush(stdout);
    return;
  }
  std::printf("| %-10s | %6.3f | %6.3f | %6.2f / %6.2f | %5.2f / %5.2f |", row.name, Mean(f.hostMs),
              Quantile(f.hostMs, 0.9), f.downPayload / 1000, f.downWire / 1000, f.upPayload / 1000,
              f.upWire / 1000);
  if (f.glMs >= 0)
    std::printf(" %6.1f | %4.0f | %4.0f | %7.0f |\n", f.glMs, f.drawCalls, f.uiBatches,
                f.triangles);
  else
    std::printf(" - | - | - | - |\n");
  std::fflush(stdout);
}

bool Wanted(const Row& row, const Options& o) {
  if (o.games.empty()) return true;
  for (const std::string& g : o.games)
    if (g == row.name || g == row.gameKey) return true;
  return false;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](int& out) {
      if (i + 1 >= argc) return false;
      out = std::atoi(argv[++i]);
      return out > 0;
    };
    if (a == "--games" && i + 1 < argc) {
      std::string list = argv[++i];
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) o.games.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (a == "--frames") {
      if (!number(o.frames)) return false;
    } else if (a == "--clients") {
      if (!number(o.clients)) return false;
    } else if (a == "--repeat") {
      if (!number(o.repeat)) return false;
    } else if (a == "--no-gl") {
      o.gl = false;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: game_costs [--games NAME,...] [--frames N] [--clients N] [--no-gl] "
                 "[--repeat N] [--verbose]\ngames:");
    for (const Row& row : kRows) std::fprintf(stderr, " \"%s\"", row.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (options.gl) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) testsupport::XServer::Get();
  }
  std::printf("%d clients, %d frames a row; KB/s per client: payload / with headers\n",
              options.clients, options.frames);
  std::printf("| game | host ms | host p90 | down KB/s | up KB/s | GL ms | draws | ui | tris |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  int failed = 0;
  for (int r = 0; r < options.repeat; ++r)
    for (const Row& row : kRows) {
      if (!Wanted(row, options)) continue;
      const Figures f = Measure(row, options);
      PrintRow(row, f);
      failed += f.ok ? 0 : 1;
    }
  return failed ? 1 : 0;
}

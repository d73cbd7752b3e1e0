// Frame cost of the band game with eight characters on its stage: a host with the real main
// scene (screens, HUD, session manager) and four clients on a loopback cloud, so that five
// players and three bots fill the eight seats. Only the host's frame is timed: headless (scene,
// UI, network, no drawing), and under software GL at 540x960 (an Xvfb of its own is started
// when there is no display).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/main_scene_room.h"
#include "engine/render/renderer.h"
#include "engine/window.h"
#include "games/band/band_stage.h"
#include "tests/support/x_server.h"

namespace {

using namespace engine;

constexpr int kClients = 4;

// The host and four clients in the band game; false when it did not get there.
struct BandRoom : benchsupport::MainSceneRoom {
  bool Start(bool withWindow) {
    if (!MainSceneRoom::Start(kClients, withWindow, 12)) return false;
    auto seats = [this] {
      auto* stage = Host().FindObjectOfType<game::OurBand::BandStage>();
      return stage ? stage->characters.size() : 0u;
    };
    if (!StepUntil([&] { return seats() == 8; }, 20)) return false;
    StepAll(300);  // past the countdown
    return true;
  }
};

void BM_BandSceneEightCharactersHeadless(benchmark::State& state) {
  BandRoom room;
  if (!room.Start(false)) {
    state.SkipWithError("the band game did not start");
    return;
  }
  room.TimeFrames(state);
}
BENCHMARK(BM_BandSceneEightCharactersHeadless)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BandSceneEightCharactersSoftwareGl(benchmark::State& state) {
  BandRoom room;
  if (!room.Start(true)) {
    state.SkipWithError(room.window ? "the band game did not start"
                                    : "no OpenGL window (no display)");
    return;
  }
  room.TimeFrames(state);
}
BENCHMARK(BM_BandSceneEightCharactersSoftwareGl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) testsupport::XServer::Get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Frame cost of the band game with eight characters on its stage: a host with the real main
// scene (screens, HUD, session manager) and four clients on a loopback cloud, so that five
// players and three bots fill the eight seats. Only the host's frame is timed: headless (scene,
// UI, network, no drawing), and under software GL at 540x960 (an Xvfb of its own is started
// when there is no display).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/game_room.h"
#include "engine/render/renderer.h"
#include "games/band/band_stage.h"

namespace {

using namespace engine;

constexpr int kClients = 4;

// The host and its clients, in the band game with eight seats.
struct BandRoom : benchroom::GameRoom {
  bool Start(bool withWindow) {
    AddPeer("Host", withWindow);
    if (withWindow && !window) return false;
    for (int i = 0; i < kClients; ++i) AddPeer("Guest" + std::to_string(i), false);
    if (!GameRoom::Start(12)) return false;
    auto seats = [this] {
      auto* stage = Host().FindObjectOfType<game::OurBand::BandStage>();
      return stage ? stage->characters.size() : 0u;
    };
    if (!StepUntil([&] { return seats() == 8 && Phase(Host()) == game::GamePhase::Game; }, 20))
      return false;
    StepAll(300);  // past the countdown
    return true;
  }
};

void BM_BandSceneEightCharactersHeadless(benchmark::State& state) {
  benchroom::TimeHeadlessFrames<BandRoom>(state, "the band game did not start");
}
BENCHMARK(BM_BandSceneEightCharactersHeadless)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BandSceneEightCharactersSoftwareGl(benchmark::State& state) {
  benchroom::TimeWindowFrames<BandRoom>(state, "the band game did not start");
}
BENCHMARK(BM_BandSceneEightCharactersSoftwareGl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

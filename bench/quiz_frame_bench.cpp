// Frame cost of the closest-answer quiz with a full table: a host with the real main scene and
// seven clients on a loopback cloud, eight seats with their lecterns, labels and slices, the
// question panel and the keypad up. The host's frame is timed from the moment answering opens:
// headless (scene, UI, network, no drawing), and under software GL at 540x960 (an Xvfb of its
// own is started when there is no display).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/game_room.h"
#include "core/room/game_loader.h"
#include "engine/render/renderer.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/gc_closest_answer.h"

namespace {

using namespace engine;
using game::ClosestAnswer::InLevelState;

constexpr int kClients = 7;
constexpr int kQuizIndex = 3;

struct QuizRoom : benchroom::GameRoom {
  game::ClosestAnswer::GameLogic* Logic() {
    return In(Host(), []() -> game::ClosestAnswer::GameLogic* {
      game::GameLoader* loader = game::GameLoader::Instance();
      auto* quiz =
          loader
              ? dynamic_cast<game::ClosestAnswer::GC_ClosestAnswer*>(loader->currentGameController)
              : nullptr;
      return quiz ? quiz->gameLogic : nullptr;
    });
  }
  // Eight seats, and the first question (theme 0, level 0) open for answers.
  bool Start(bool withWindow) {
    AddPeer("Host", withWindow);
    if (withWindow && !window) return false;
    for (int i = 0; i < kClients; ++i) AddPeer("Guest" + std::to_string(i), false);
    if (!GameRoom::Start(kQuizIndex)) return false;
    return StepUntil(
        [&] {
          auto* logic = Logic();
          return logic && logic->spawnedPlayers.size() == kClients + 1 &&
                 logic->NetworkedState.Get() == InLevelState::Answering;
        },
        30);
  }
};

void BM_QuizTableOfEightHeadless(benchmark::State& state) {
  benchroom::TimeHeadlessFrames<QuizRoom>(state, "the quiz did not reach its first answers");
}
BENCHMARK(BM_QuizTableOfEightHeadless)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_QuizTableOfEightSoftwareGl(benchmark::State& state) {
  benchroom::TimeWindowFrames<QuizRoom>(state, "the quiz did not reach its first answers");
}
BENCHMARK(BM_QuizTableOfEightSoftwareGl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

#pragma once

// The quiz in a room on the loopback cloud: a host and clients as engine::App peers with the
// real games and the end screen, the quiz started from the lobby, with level bundles of the
// test's own when it gives them. Every peer's round states are recorded with the host's tick.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "games/closest_answer/game_flow_manager.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/gc_closest_answer.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/question_library.h"
#include "games/closest_answer/quiz_templates.h"
#include "net/network_runner.h"
#include "tests/support/game_room_fixture.h"
#include "ui/hud/ui_end_game.h"

namespace quiztest {

using game::ClosestAnswer::GameLogic;
using game::ClosestAnswer::GameTheme;
using game::ClosestAnswer::InLevelState;
using game::ClosestAnswer::PlayerController;
using game::ClosestAnswer::Question;
using game::ClosestAnswer::QuestionBundle;

// A bundle of `n` questions whose answers are 100, 200, ...
inline QuestionBundle Bundle(int n, const std::string& name = "Q") {
  QuestionBundle b;
  for (int i = 0; i < n; ++i)
    b.questions.emplace_back(name + std::to_string(i + 1), 100.0f * static_cast<float>(i + 1), "m",
                             "fact " + std::to_string(i + 1));
  return b;
}

struct StateAt {
  InLevelState state;
  int tick;
  int question;
};

class QuizRoomTest : public roomtest::GameRoomFixture {
 protected:
  // `humans` peers (the first hosts) in the lobby, the quiz started on theme 0, level
  // `level`, every peer's set-up done. With `themes` set, every peer plays those bundles.
  void StartQuiz(int humans, const std::vector<GameTheme>* themes = nullptr, int level = 0) {
    StartGame(game::ClosestAnswer::kGameKey, humans);
    if (HasFatalFailure()) return;
    // The first level is read after the countdown.
    roomtest::RoomPeer& host = HostPeer();
    host.In([&] {
      host.Lobby()->currentSelectedThemeIndex = 0;
      host.Lobby()->currentSelectedLevelIndex = level;
    });
    WaitUntilSetUp();
    // Every peer plays the test's bundles; they are read after the countdown.
    for (auto& p : peers_) {
      if (themes) Flow(*p)->Themes = themes;
      roomtest::RoomPeer* peer = p.get();
      Logic(*p)->OnInLevelStateChanged.Add([this, peer](InLevelState s) {
        states_[peer].push_back({s, HostTick(), Logic(*peer)->currentQuestionIndex});
      });
    }
    ASSERT_TRUE(StepUntil([&] {
      for (auto& p : peers_)
        if (!Logic(*p)->currentLevelData) return false;
      return true;
    }));
  }

  // Every running peer has set the quiz up.
  void WaitUntilSetUp(double seconds = 5) {
    ASSERT_TRUE(StepUntil(
        [&] {
          for (roomtest::RoomPeer* p : Running())
            if (!Logic(*p) || !Logic(*p)->isConfigDone) return false;
          return true;
        },
        seconds));
  }

  static game::ClosestAnswer::GC_ClosestAnswer* Quiz(roomtest::RoomPeer& p) {
    game::GameLoader* loader = p.Loader();
    return loader
               ? dynamic_cast<game::ClosestAnswer::GC_ClosestAnswer*>(loader->currentGameController)
               : nullptr;
  }
  static GameLogic* Logic(roomtest::RoomPeer& p) {
    auto* gc = Quiz(p);
    return gc ? gc->gameLogic : nullptr;
  }
  static game::ClosestAnswer::GameFlowManager* Flow(roomtest::RoomPeer& p) {
    auto* gc = Quiz(p);
    return gc ? gc->gameFlowManager : nullptr;
  }
  int HostTick() { return host_ && host_->runner ? host_->runner->Tick() : 0; }

  // The peer's own seat sends an answer, or its ready notice.
  void Answer(roomtest::RoomPeer& p, float value) {
    p.In([&] { Logic(p)->localPlayerController->RPC_SubmitAnswer(value); });
  }
  void Ready(roomtest::RoomPeer& p) {
    p.In([&] { Logic(p)->RPC_PlayerReadyForNext(p.Me()); });
  }
  InLevelState HostState() { return Logic(HostPeer())->NetworkedState.Get(); }
  bool StepUntilState(InLevelState s, double seconds = 30) {
    return StepUntil([&] { return HostState() == s; }, seconds);
  }
  // Every peer's record scores, in record order.
  static std::vector<float> Scores(roomtest::RoomPeer& p) {
    std::vector<float> out;
    for (auto* r : Logic(p)->allPlayerInGameData) out.push_back(r ? r->score : -1);
    return out;
  }
  // The host ticks between the first two entries of `a` then `b` in the host's state log.
  int TicksBetween(InLevelState a, InLevelState b, int question = 0) {
    int from = -1;
    for (const StateAt& s : states_[&HostPeer()]) {
      if (s.question != question) continue;
      if (s.state == a && from < 0) from = s.tick;
      if (s.state == b && from >= 0) return s.tick - from;
    }
    return -1;
  }

  std::map<roomtest::RoomPeer*, std::vector<StateAt>> states_;
};

}  // namespace quiztest

#pragma once

// A room on the loopback cloud playing the drawing game: the game room fixture's peers, an
// in-process local judge, and helpers that start the game, draw scripted strokes and step
// through the states.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/room/in_game_user_data_container.h"
#include "games/draw_it/game_flow_manager.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/judge_settings.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/world_drawing_canvas.h"
#include "tests/support/game_room_fixture.h"
#include "tools/judge_service/judge_service.h"

namespace drawtest {

using game::DrawIt::DrawItInLevelState;
using game::DrawIt::GameLogic;
using game::DrawIt::PlayerController;

inline uint64_t HashPixels(const std::vector<game::DrawIt::Color32>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (const auto& c : pixels)
    for (uint8_t b : {c.r, c.g, c.b, c.a}) {
      h ^= b;
      h *= 1099511628211ull;
    }
  return h;
}

class DrawItFixture : public roomtest::GameRoomFixture {
 protected:
  void SetUp() override {
    judge_ = std::make_unique<judgesvc::JudgeService>(judgeOptions_);
    ASSERT_TRUE(judge_->Start()) << judge_->Error();
  }

  // A peer with every game, its nickname, asking the local judge (when `judged_`).
  roomtest::RoomPeer& AddDrawPeer(const std::string& name, const std::string& nickname) {
    roomtest::RoomPeer& p = AddGamePeer(name);
    p.app->Prefs().SetString("Nickname", nickname);
    p.app->State<game::DrawIt::JudgeSettings>().workerUrl = judged_ ? judge_->Url() : "";
    return p;
  }

  // A host and `clients` clients with the given nicknames ("Player<i>" past the list).
  void Room(int clients, const std::vector<std::string>& names = {}) {
    for (int i = 0; i <= clients; ++i) {
      roomtest::RoomPeer& p =
          AddDrawPeer(i == 0 ? "host" : "c" + std::to_string(i),
                      i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)]
                                                         : "Player" + std::to_string(i));
      if (i == 0)
        host = &p;
      else
        guests.push_back(&p);
    }
  }

  std::vector<roomtest::RoomPeer*> All() {
    std::vector<roomtest::RoomPeer*> out{host};
    out.insert(out.end(), guests.begin(), guests.end());
    return out;
  }

  GameLogic* Logic(roomtest::RoomPeer& p) {
    return p.In([] { return GameLogic::I(); });
  }
  DrawItInLevelState State(roomtest::RoomPeer& p) {
    GameLogic* l = Logic(p);
    return l ? l->currentInLevelState : DrawItInLevelState::LevelStart;
  }

  // The room's peers join, the host starts the drawing game from the lobby (theme 0, level 0),
  // and it runs until every peer has its players set up and plays in the Game phase.
  void StartGame() {
    ASSERT_NO_FATAL_FAILURE(GameRoomFixture::StartGame("draw_it", 0));
    ASSERT_TRUE(StepUntil(
        [&] {
          for (roomtest::RoomPeer* p : All()) {
            GameLogic* l = Logic(*p);
            if (!l || !l->ConfigDone() || p->Phase() != game::GamePhase::Game) return false;
          }
          return true;
        },
        10));
  }

  // Steps until every peer is in `state`.
  bool UntilState(DrawItInLevelState state, double seconds = 60) {
    return StepUntil(
        [&] {
          for (roomtest::RoomPeer* p : All())
            if (State(*p) != state) return false;
          return true;
        },
        seconds);
  }

  PlayerController* LocalController(roomtest::RoomPeer& p) {
    GameLogic* l = Logic(p);
    return l ? l->localPlayerController.Get() : nullptr;
  }

  // The copy on `viewer` of the board of `owner`.
  game::DrawIt::WorldDrawingCanvas* Board(roomtest::RoomPeer& viewer, roomtest::RoomPeer& owner) {
    GameLogic* l = Logic(viewer);
    if (!l) return nullptr;
    for (PlayerController* c : l->LivePlayers())
      if (c->Object()->InputAuthority() == owner.Me()) return c->worldCanvas;
    return nullptr;
  }

  // A stroke on `p`: down, drags along the points (one per frame), up.
  void Stroke(roomtest::RoomPeer& p, const std::vector<glm::vec2>& points) {
    PlayerController* c = LocalController(p);
    ASSERT_NE(c, nullptr);
    p.In([&] { c->StrokeDown(points.front()); });
    Frame();
    for (size_t i = 1; i < points.size(); ++i) {
      p.In([&] { c->StrokeDrag(points[i]); });
      Frame();
    }
    p.In([&] { c->StrokeUp(); });
    Frame();
  }

  // The host waits for the judge's real HTTP answer, so the virtual clock gives it real time.
  void Frame(double dt = kDt) override {
    RoomFixture::Frame(dt);
    if (host && host->app) {
      GameLogic* l = Logic(*host);
      if (l && l->IsWaitingForAiResult()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Every peer presses Next (and the continue button's RPC) until the state leaves
  // ResultDisplay.
  bool PressThroughResults(double seconds = 60) {
    return StepUntil(
        [&] {
          bool any = false;
          for (roomtest::RoomPeer* p : All()) {
            GameLogic* l = Logic(*p);
            if (!l || l->currentInLevelState != DrawItInLevelState::ResultDisplay) continue;
            any = true;
            p->In([&] { l->RequestAdvanceResultSequence(); });
          }
          return !any && State(*host) != DrawItInLevelState::ResultDisplay &&
                 State(*host) != DrawItInLevelState::Evaluating;
        },
        seconds);
  }

  // Set before SetUp to judge another way (an upstream, for example).
  judgesvc::Options judgeOptions_;
  std::unique_ptr<judgesvc::JudgeService> judge_;
  bool judged_ = true;
  roomtest::RoomPeer* host = nullptr;
  std::vector<roomtest::RoomPeer*> guests;
};

}  // namespace drawtest

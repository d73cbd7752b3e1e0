#pragma once

// Bomb maze matches on the loopback cloud: a host and clients as separate Apps with the real
// game, the end screen and a record of each peer's game reports.

#include <string>
#include <vector>

#include "core/app/game_catalogue.h"
#include "core/room/autoplay.h"
#include "core/room/game_report.h"
#include "engine/ui/canvas.h"
#include "games/bomb_maze/bomb_maze_templates.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/terrain_texture_manager.h"
#include "tests/support/room_fixture.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/ui_end_game.h"

namespace roomtest {

class BombMazeFixture : public RoomFixture {
 public:
  static int BombMazeIndex() { return game::GameIndexOfKey("bomb_maze"); }

  // A peer with the real bomb maze; with `autoplay` a bot plays its seat.
  RoomPeer& AddMazePeer(const std::string& name, bool autoplay) {
    RoomPeer& p = AddPeer(name, name + "_nick", static_cast<int>(peers_.size()));
    p.In([&] {
      game::AutoPlay::Of(*p.app).enabled = autoplay;
      game::Vadiduriz::RegisterBombMazeGame(*p.app);
      auto& canvas = engine::ui::CreateCanvas(*p.app, "Canvas");
      game::CreateEndScreen(canvas.GetObject());
      p.app->State<game::GameReports>().OnReport.Add(
          [&p](const std::string& line) { p.events.push_back("report " + line); });
    });
    return p;
  }

  // `players` peers in the lobby, the clients ready, the bomb maze started by the host; waits
  // until every peer has set the game up.
  void StartMaze(int players, bool autoplay = true) {
    for (int i = 0; i < players; ++i)
      AddMazePeer(i == 0 ? "host" : 'c' + std::to_string(i), autoplay);
    HostJoinReadyAndStart(BombMazeIndex());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([&] {
      for (auto& p : peers_)
        if (!Logic(*p) || !Logic(*p)->configDone) return false;
      return true;
    }));
  }

  static game::Vadiduriz::GC_Vadiduriz* Maze(RoomPeer& p) {
    return p.Loader()
               ? dynamic_cast<game::Vadiduriz::GC_Vadiduriz*>(p.Loader()->currentGameController)
               : nullptr;
  }
  static game::Vadiduriz::GameLogic* Logic(RoomPeer& p) {
    auto* gc = Maze(p);
    return gc ? gc->gameLogic : nullptr;
  }
  // The last "end ..." report of a peer, or "".
  static std::string EndReport(const RoomPeer& p) {
    for (auto it = p.events.rbegin(); it != p.events.rend(); ++it)
      if (it->rfind("report end ", 0) == 0) return *it;
    return "";
  }
};

}  // namespace roomtest

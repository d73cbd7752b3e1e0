#pragma once

// Bomb maze matches on the loopback cloud: a host and clients as separate Apps playing the real
// game from the lobby, with the end screen and each peer's game reports.

#include <string>

#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/terrain_texture_manager.h"
#include "tests/support/game_room_fixture.h"

namespace roomtest {

class BombMazeFixture : public GameRoomFixture {
 public:
  // `players` peers in the lobby, the clients ready, the bomb maze started by the host; waits
  // until every peer has set the game up. With `autoplay` a bot plays each player's seat.
  void StartMaze(int players, bool autoplay = true) {
    StartGame("bomb_maze", players, autoplay);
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
  // The last "end ..." report of a peer (the podium), or "".
  static std::string EndReport(const RoomPeer& p) { return LastReport(p, "end "); }
};

}  // namespace roomtest

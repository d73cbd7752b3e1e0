#pragma once

// A room on the loopback cloud whose peers play the real games: every game registered, the end
// screen on a canvas, each peer's game reports recorded, and one StartGame(key) from the lobby.

#include <gtest/gtest.h>

#include <string>

#include "core/app/game_catalogue.h"
#include "core/room/autoplay.h"
#include "core/room/game_report.h"
#include "engine/ui/canvas.h"
#include "games/games.h"
#include "tests/support/room_fixture.h"
#include "ui/hud/hud_factory.h"

namespace roomtest {

class GameRoomFixture : public RoomFixture {
 public:
  // A peer with every game registered, a canvas with the end screen, its game reports recorded
  // as "report ..." events and, with `autoplay`, a bot playing its seat.
  RoomPeer& AddGamePeer(const std::string& name, bool autoplay = false) {
    RoomPeer& p = AddPeer(name, name + "_nick", static_cast<int>(peers_.size()));
    p.In([&] {
      game::AutoPlay::Of(*p.app).enabled = autoplay;
      game::RegisterGames(*p.app);
      auto& canvas = engine::ui::CreateCanvas(*p.app, "Canvas");
      game::CreateEndScreen(canvas.GetObject());
      p.app->State<game::GameReports>().OnReport.Add(
          [&p](const std::string& line) { p.events.push_back("report " + line); });
      SetUpGamePeer(p);
    });
    return p;
  }

  // A game's fixture adds what its game needs to each new peer here (its App is current).
  virtual void SetUpGamePeer(RoomPeer&) {}

  // `players` game peers ("host", "c1", ...) in the lobby, the clients ready, and the host
  // starting the catalogue's game `key`.
  void StartGame(const std::string& key, int players, bool autoplay = false) {
    for (int i = 0; i < players; ++i) {
      std::string name = i == 0 ? "host" : "c";
      if (i > 0) name += std::to_string(i);
      AddGamePeer(name, autoplay);
    }
    const int index = game::GameIndexOfKey(key);
    ASSERT_GE(index, 0) << "no game " << key;
    HostJoinReadyAndStart(index);
  }

  // The last report of a peer that starts with `prefix` ("end "), or "".
  static std::string LastReport(const RoomPeer& p, const std::string& prefix) {
    for (auto it = p.events.rbegin(); it != p.events.rend(); ++it)
      if (it->rfind("report " + prefix, 0) == 0) return it->substr(7);
    return "";
  }
};

}  // namespace roomtest

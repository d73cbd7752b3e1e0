#pragma once

// Paint hide-and-seek on the loopback cloud: a host and clients with the real game, its level
// and the end screen, started from the lobby; helpers to reach each peer's game objects.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/room/game_report.h"
#include "engine/ui/canvas.h"
#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/gc_paint_and_seek.h"
#include "games/paint_hide/hider_network_painter.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/hunter_player_controller.h"
#include "games/paint_hide/paint_templates.h"
#include "net/network_runner.h"
#include "tests/support/room_fixture.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/ui_end_game.h"

namespace painttest {

using game::PaintAndSeek::GameLogic;
using game::PaintAndSeek::HiderNetworkPainter;
using game::PaintAndSeek::HiderPlayerController;
using game::PaintAndSeek::HunterPlayerController;
using State = GameLogic::GameState;

inline constexpr int kPaintIndex = 2;

class PaintFixture : public roomtest::RoomFixture {
 protected:
  roomtest::RoomPeer& AddPaintPeer(const std::string& name) {
    roomtest::RoomPeer& p = AddPeer(name, name + "_nick", static_cast<int>(peers_.size()));
    p.In([&] {
      game::PaintAndSeek::RegisterPaintGame(*p.app);
      auto& canvas = engine::ui::CreateCanvas(*p.app, "Canvas");
      game::CreateEndScreen(canvas.GetObject());
      p.app->State<game::GameReports>().OnReport.Add(
          [&p](const std::string& line) { p.events.push_back("report " + line); });
    });
    return p;
  }

  // `players` peers in the lobby, the clients ready, the game started by the host; returns when
  // every peer plays in the Game phase with its hiders spawned.
  // `tune` may change the host's round before its set-up completes.
  void StartPaint(int players, std::function<void(GameLogic&)> tune = {}) {
    for (int i = 0; i < players; ++i) AddPaintPeer(i == 0 ? "host" : "c" + std::to_string(i));
    Host(*peers_[0]);
    for (int i = 1; i < players; ++i) Join(*peers_[static_cast<size_t>(i)]);
    EnterLobby();
    // Room runners provide input, as the session layer makes them.
    for (auto& p : peers_) p->runner->ProvideInput = true;
    for (int i = 1; i < players; ++i) {
      roomtest::RoomPeer* p = peers_[static_cast<size_t>(i)].get();
      p->In([&] { p->Local()->Rpc_SetReadyState(true); });
    }
    roomtest::RoomPeer& host = HostPeer();
    ASSERT_TRUE(StepUntil(
        [&] { return host.In([] { return game::PlayerRegistry::IsAllPlayersReady(); }); }));
    host.In([&] {
      host.Lobby()->currentSelectedGameIndex = kPaintIndex;
      host.Lobby()->HostStartedGame();
      if (tune && Logic(host)) tune(*Logic(host));
    });
    ASSERT_TRUE(StepUntil([&] {
      for (auto& p : peers_)
        if (!Logic(*p) || !Logic(*p)->IsConfigCompleted()) return false;
      return true;
    }));
  }

  static GameLogic* Logic(roomtest::RoomPeer& p) { return p.app->Singleton<GameLogic>(); }
  static std::vector<HiderPlayerController*> Hiders(roomtest::RoomPeer& p) {
    std::vector<HiderPlayerController*> out;
    if (GameLogic* l = Logic(p))
      for (auto* c : l->spawnedPlayers)
        if (auto* h = dynamic_cast<HiderPlayerController*>(c)) out.push_back(h);
    return out;
  }
  // The hider of `owner` as `p` sees it.
  // (A peer outside the game keeps no list of hiders: its copies are found in the scene.)
  static HiderPlayerController* HiderOf(roomtest::RoomPeer& p, net::PlayerRef owner) {
    for (HiderPlayerController* h : p.app->FindObjectsOfType<HiderPlayerController>(true))
      if (h->Object() && h->IsValid() && h->Object()->InputAuthority() == owner) return h;
    return nullptr;
  }
  static HunterPlayerController* HunterOf(roomtest::RoomPeer& p, net::PlayerRef owner) {
    if (GameLogic* l = Logic(p))
      for (HunterPlayerController* h : l->spawnedHunters)
        if (h && h->Object()->InputAuthority() == owner) return h;
    return nullptr;
  }
  static uint64_t PaintHash(HiderPlayerController* h) {
    auto* paintable = h->GetObject().GetComponentInChildren<engine::PaintableMesh>(true);
    return paintable && paintable->Surface() ? paintable->Surface()->PixelHash() : 0;
  }
  bool StepUntilState(State s, double seconds = 70) {
    return StepUntil(
        [&] {
          for (auto& p : peers_)
            if (!Logic(*p) || Logic(*p)->currentState != s) return false;
          return true;
        },
        seconds);
  }
};

}  // namespace painttest

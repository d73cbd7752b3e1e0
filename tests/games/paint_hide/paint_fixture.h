#pragma once

// Paint hide-and-seek on the loopback cloud: a host and clients with the real game, its level
// and the end screen, started from the lobby; helpers to reach each peer's game objects.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/gc_paint_and_seek.h"
#include "games/paint_hide/hider_network_painter.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/hunter_player_controller.h"
#include "net/network_runner.h"
#include "tests/support/game_room_fixture.h"

namespace painttest {

using game::PaintAndSeek::GameLogic;
using game::PaintAndSeek::HiderNetworkPainter;
using game::PaintAndSeek::HiderPlayerController;
using game::PaintAndSeek::HunterPlayerController;
using State = GameLogic::GameState;

class PaintFixture : public roomtest::GameRoomFixture {
 protected:
  // `players` peers in the lobby, the clients ready, the game started by the host; returns when
  // every peer plays in the Game phase with its hiders spawned.
  // `tune` may change the host's round before its set-up completes.
  void StartPaint(int players, std::function<void(GameLogic&)> tune = {}) {
    ASSERT_NO_FATAL_FAILURE(StartGame("paint_hide", players));
    // Room runners provide input, as the session layer makes them.
    for (auto& p : peers_) p->runner->ProvideInput = true;
    roomtest::RoomPeer& host = HostPeer();
    host.In([&] {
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

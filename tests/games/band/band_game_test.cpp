// The band game on the loopback cloud: the host seats the players and fills the room with bots,
// every peer waits for the seats, builds one record per seat and enters the Game phase; the end
// step ranks the records on the end screen of every peer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/render/light.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "games/band/band_stage.h"
#include "games/band/band_templates.h"
#include "games/band/game_logic.h"
#include "games/band/gc_our_band.h"
#include "games/band/player_controller.h"
#include "net/network_runner.h"
#include "tests/support/game_room_fixture.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/ui_end_game.h"

namespace roomtest {
namespace {

using game::GamePhase;
using game::InGameUserDataContainer;
using game::OurBand::GameLogic;
using game::OurBand::GC_OurBand;
using game::OurBand::PlayerController;

TEST(BandSeats, BotsFillToFourOrEightSeats) {
  const int bots[] = {4, 3, 2, 1, 0, 3, 2, 1, 0, 0};  // for 0 .. 9 players
  for (int players = 0; players < 10; ++players)
    EXPECT_EQ(GameLogic::BotCount(players), bots[players]) << players << " players";
}

class BandGameTest : public GameRoomFixture {
 protected:
  // `players` peers in the lobby, the clients ready, the band game started by the host.
  void StartBand(int players) {
    StartGame("band", players);
    ASSERT_TRUE(StepUntil([&] {
      for (auto& p : peers_)
        if (p->Phase() != GamePhase::Game) return false;
      return true;
    }));
    Frames(3);
  }

  static GC_OurBand* Band(RoomPeer& p) {
    return dynamic_cast<GC_OurBand*>(p.Loader()->currentGameController);
  }
};

TEST_F(BandGameTest, EveryPeerSeatsPlayersAndBotsAndBuildsOneRecordPerSeat) {
  const struct {
    int players;
    int seats;
  } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " players");
    StartBand(c.players);
    RoomPeer& host = HostPeer();
    for (auto& peer : peers_) {
      RoomPeer& p = *peer;
      SCOPED_TRACE(p.app->Options().name);
      GC_OurBand* band = Band(p);
      ASSERT_NE(band, nullptr);
      GameLogic& logic = *band->gameLogic;
      EXPECT_TRUE(logic.isGameReady);
      ASSERT_EQ(logic.allPlayers.size(), static_cast<size_t>(c.seats));
      ASSERT_EQ(logic.allPlayerInGameData.size(), logic.allPlayers.size());
      EXPECT_EQ(p.EventCount("report band ready with " + std::to_string(c.seats) + " records"), 1u);
      ASSERT_NE(logic.realPlayer, nullptr);
      EXPECT_EQ(logic.realPlayer->Object()->InputAuthority(), p.Me());
      ASSERT_NE(logic.realPlayerInGameData, nullptr);
      EXPECT_EQ(logic.realPlayerInGameData->nickName, p.app->Options().name + "_nick");
      EXPECT_TRUE(logic.realPlayerInGameData->isRealPlayer);
      for (size_t i = 0; i < logic.allPlayers.size(); ++i) {
        PlayerController& seat = *logic.allPlayers[i];
        const InGameUserDataContainer& record = *logic.allPlayerInGameData[i];
        const int id = seat.Object()->InputAuthority().PlayerId();
        EXPECT_EQ(seat.gl, &logic);
        EXPECT_EQ(seat.playerIndex, static_cast<int>(i));
        EXPECT_EQ(record.playerRef, seat.Object()->InputAuthority());
        EXPECT_EQ(record.finishOrder, -1);
        if (i < static_cast<size_t>(c.players)) {
          EXPECT_FALSE(seat.isAi);
          EXPECT_LT(id, 1000);
          ASSERT_NE(seat.playerObject, nullptr);
          EXPECT_EQ(record.nickName, seat.playerObject->Nickname->Value());
          EXPECT_EQ(record.avatarIndex, seat.playerObject->AvatarIndex.Get());
          EXPECT_FALSE(record.isAi);
        } else {
          // Bots take the seats after the players, as 1000 + seat, with no record of their own.
          EXPECT_TRUE(seat.isAi);
          EXPECT_EQ(id, 1000 + static_cast<int>(i));
          EXPECT_EQ(seat.playerObject, nullptr);
          EXPECT_EQ(record.nickName, "[Ai] " + std::to_string(i));
          EXPECT_EQ(record.avatarIndex, static_cast<int>(i));
          EXPECT_TRUE(record.isAi);
        }
      }
      // The game's look and the clients' simulation mode.
      EXPECT_TRUE(engine::GetRenderSettings(*p.app).fog);
      EXPECT_EQ(engine::GetRenderSettings(*p.app).fogColor, band->fogColor);
      EXPECT_EQ(engine::GetRenderSettings(*p.app).mainLightShadowResolution, 1024);
      EXPECT_EQ(p.runner->ClientPhysics, net::ClientPhysicsSimulation::SimulateForward);
      // The stage shows one character per seat, each with its name.
      Frames(1);
      auto* stage = band->GetObject().GetComponentInChildren<game::OurBand::BandStage>();
      ASSERT_NE(stage, nullptr);
      ASSERT_EQ(stage->nameLabels.size(), static_cast<size_t>(c.seats));
      for (size_t i = 0; i < stage->nameLabels.size(); ++i)
        EXPECT_EQ(stage->nameLabels[i]->text, logic.allPlayerInGameData[i]->nickName);
    }
    // Only the players' own controllers report "loaded"; the countdown follows.
    EXPECT_EQ(host.Loader()->loadedPlayerCount, c.players);
    ASSERT_TRUE(StepUntil([&] { return host.EventCount("game start") == 1; }, 6));

    // Back to the lobby: every seat goes with the game, bots included.
    host.In([&] { host.Loader()->RPC_ReturnAllToLobby(); });
    Frames(10);
    for (auto& p : peers_) {
      EXPECT_EQ(p->Phase(), GamePhase::Lobby);
      EXPECT_TRUE(p->app->FindObjectsOfType<PlayerController>(true).empty());
    }
    for (auto& p : peers_)
      if (p->runner) Leave(*p);
    Frames(5);
    peers_.clear();
    host_ = nullptr;
  }
}

TEST_F(BandGameTest, TheEndStepRanksTheRecordsOnEveryPeersEndScreen) {
  StartBand(2);
  RoomPeer& host = HostPeer();
  // Scores are the game's to write (the band has no rule that writes any): one on the host.
  Band(host)->gameLogic->allPlayerInGameData[2]->score = 5;
  // Only the host sends the end step.
  EXPECT_FALSE(peers_[1]->In([&] { return Band(*peers_[1])->HostEndGame(); }));
  ASSERT_TRUE(host.In([&] { return Band(host)->HostEndGame(); }));
  ASSERT_TRUE(StepUntil([&] { return peers_[1]->Phase() == GamePhase::End; }));
  Frames(2);
  for (auto& peer : peers_) {
    RoomPeer& p = *peer;
    SCOPED_TRACE(p.app->Options().name);
    EXPECT_EQ(p.Phase(), GamePhase::End);
    game::Ui_EndGame& screen = *p.app->Singleton<game::Ui_EndGame>();
    EXPECT_TRUE(screen.holder->ActiveSelf());
    EXPECT_TRUE(screen.thirdPlayerObj->ActiveSelf());
    // The host's record 2 scored; elsewhere all scores are 0 and list order holds.
    std::vector<std::string> expected =
        &p == &host ? std::vector<std::string>{"[Ai] 2", "host_nick", "c1_nick"}
                    : std::vector<std::string>{"host_nick", "c1_nick", "[Ai] 2"};
    EXPECT_EQ(screen.footerText->text, expected[0] + " Won!");
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(screen.playerNames[i]->text, expected[i]);
    EXPECT_EQ(p.EventCount("report end 1st " + expected[0] + (&p == &host ? " 5" : " 0") +
                           ", 2nd " + expected[1] + " 0, 3rd " + expected[2] + " 0"),
              1u);
  }
}

}  // namespace
}  // namespace roomtest

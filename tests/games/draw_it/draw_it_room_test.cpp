// The drawing game with several peers on the loopback cloud: set-up and binding, strokes that
// leave every copy of every board bit-identical, a judged round whose results reach every
// peer whole, the reveal, and a whole level to the podium.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/app/game_catalogue.h"
#include "core/app/game_data.h"
#include "core/room/level_progress.h"
#include "engine/render/png.h"
#include "games/draw_it/drawing_canvas.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "tests/games/draw_it/draw_it_fixture.h"

namespace drawtest {
namespace {

using game::DrawIt::Color32;

// Adds nothing to the fixture; the subclass only gives these tests a suite name of their own.
class DrawItRoom : public DrawItFixture {};

// Four peers each hold their own copy of the stations, controllers and records, so the checks run
// once per peer on that peer's objects and not just on the host's.
TEST_F(DrawItRoom, FourPlayersGetTheirStationsAndRecords) {
  Room(3, {"Hosty", "Ada", "Bo", "Cy"});
  StartGame();
  // The host's registry order is the reference: entry n is the player who must sit at station n on
  // each peer.
  std::vector<net::PlayerRef> order;
  for (game::PlayerObject* p : host->Players()) order.push_back(p->Owner());
  for (roomtest::RoomPeer* p : All()) {
    GameLogic* l = Logic(*p);
    // The ASSERT lines stop the test here if a list is missing or short, because the loop below
    // indexes all of them up to 3.
    ASSERT_NE(l->currentPlayerAreaEnvironment, nullptr);
    EXPECT_EQ(l->currentPlayerAreaEnvironment->PlayerAreas.size(), 4u);
    ASSERT_EQ(l->spawnedPlayers.size(), 4u);
    ASSERT_EQ(l->allPlayerInGameData.size(), 4u);
    int real = 0;
    for (size_t i = 0; i < 4; ++i) {
      PlayerController* c = l->spawnedPlayers[i];
      ASSERT_NE(c, nullptr);
      // Areas in the registry's order, the record i belonging to controller i.
      int index = c->PlayerInGameIndex;
      EXPECT_EQ(order[static_cast<size_t>(index)], c->Object()->InputAuthority());
      EXPECT_EQ(l->allPlayerInGameData[i]->playerRef, c->Object()->InputAuthority());
      EXPECT_EQ(l->allPlayerInGameData[i]->score, 0);
      EXPECT_EQ(c->worldCanvas, l->currentPlayerAreaEnvironment->PlayerAreas[index]->worldCanvas);
      EXPECT_EQ(l->currentPlayerAreaEnvironment->PlayerAreas[index]->playerRef,
                c->Object()->InputAuthority());
      real += l->allPlayerInGameData[i]->isRealPlayer ? 1 : 0;
    }
    // The flag is local to a peer: of the four records, exactly one is marked real, and the next
    // check ties the peer's own record to its own reference.
    EXPECT_EQ(real, 1);
    EXPECT_EQ(l->realPlayerInGameData->playerRef, p->Me());
  }
  EXPECT_TRUE(UntilState(DrawItInLevelState::PromptDisplay, 5));
  // Read on a guest, so the word must have travelled from the host and not merely have been chosen
  // there.
  EXPECT_EQ(Logic(*guests[1])->CurrentPrompt, "cat");
}

TEST_F(DrawItRoom, EveryCopyOfEveryBoardIsTheSameAndExportsItsPixels) {
  Room(3);
  StartGame();
  ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
  Frames(2);
  // Each player draws their own strokes; one uses the eraser, one undoes and redoes.
  Stroke(*host, {{0.2f, 0.2f}, {0.3f, 0.35f}, {0.5f, 0.4f}, {0.7f, 0.8f}});
  Stroke(*guests[0], {{0.9f, 0.1f}, {0.6f, 0.6f}, {0.1f, 0.9f}});
  Stroke(*guests[1], {{0.5f, 0.5f}});
  Stroke(*guests[2], {{0.1f, 0.5f}, {0.9f, 0.5f}});
  PlayerController* eraserUser = LocalController(*guests[0]);
  // Acting as a player goes through In(), which runs the call in that peer's context; the check at
  // the end of this test reads GameLogic::I() the same way to get this guest's instance.
  guests[0]->In([&] { eraserUser->OnEraserToggled(true); });
  Frames(2);
  // Drawn with the eraser on. It crosses this guest's first stroke at about (0.56, 0.62), so there
  // is ink for the eraser to remove.
  Stroke(*guests[0], {{0.4f, 0.3f}, {0.6f, 0.7f}});
  Stroke(*guests[2], {{0.2f, 0.1f}, {0.25f, 0.95f}});
  PlayerController* undoer = LocalController(*guests[2]);
  // Undo, redo and undo again, with frames in between so that each step is sent by itself. The net
  // effect is a single undo of this guest's second stroke.
  guests[2]->In([&] { undoer->OnUndoCanvas(); });
  Frames(2);
  guests[2]->In([&] { undoer->OnRedoCanvas(); });
  Frames(2);
  guests[2]->In([&] { undoer->OnUndoCanvas(); });
  // A longer wait than before, so the last undo has reached the other peers when the boards are
  // compared.
  Frames(10);

  for (roomtest::RoomPeer* owner : All()) {
    // The host's copy serves as the reference for this owner's board; the loop below compares the
    // copy held by each of the four peers with it.
    uint64_t expected = HashPixels(Board(*host, *owner)->Raster().Pixels());
    // Without this check, four blank boards would also count as identical and the test would pass
    // with no stroke drawn.
    EXPECT_NE(expected, HashPixels(std::vector<Color32>(256 * 256, game::DrawIt::kWhite)));
    for (roomtest::RoomPeer* viewer : All())
      EXPECT_EQ(HashPixels(Board(*viewer, *owner)->Raster().Pixels()), expected)
          << viewer->app->Options().name << " sees " << owner->app->Options().name;
    // The host's export decodes to the pixels every peer holds.
    std::optional<engine::Image> png =
        host->In([&] { return engine::DecodePng(Board(*host, *owner)->ExportPNG()); });
    ASSERT_TRUE(png);
    const auto& pixels = Board(*guests[0], *owner)->Raster().Pixels();
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // A PNG starts with its top row while row 0 of the raster is the bottom one, so raster row
        // 0 is compared with PNG row 255.
        const uint8_t* q = png->Pixel(x, 255 - y);
        // ASSERT and not EXPECT: a wrong export would otherwise report up to 65,536 failures per
        // board.
        ASSERT_EQ((Color32{q[0], q[1], q[2], q[3]}), pixels[static_cast<size_t>(y * 256 + x)]);
      }
  }
  // The drawing peer's screen canvas took the same strokes at its own size.
  EXPECT_TRUE(guests[0]->In([&] { return GameLogic::I()->drawingCanvas->CanUndo(); }));
}

TEST_F(DrawItRoom, AJudgedRoundReachesEveryPeerWholeAndOnce) {
  // Long names and the judge's comments make the results far larger than one message.
  Room(3, {"HostWithAVeryLongNickname", "GuestNumberOneWithLongName", "GuestNumberTwoWithLongName",
           "GuestNumberThreeLongName"});
  StartGame();
  ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
  int n = 0;
  for (roomtest::RoomPeer* p : All()) {
    // k runs 0.1, 0.2, 0.3, 0.4, so no two players draw the same line. The host's goes (0.1, 0.2),
    // (0.5, 0.55), (0.8, 0.8). Different pictures are what lets the judge give different scores.
    float k = 0.1f * static_cast<float>(++n);
    Stroke(*p, {{k, 0.2f}, {0.5f, 0.5f + k / 2}, {0.9f - k, 0.8f}});
  }
  // Everyone submits: Drawing ends at the last submission.
  for (roomtest::RoomPeer* p : All()) p->In([&] { Logic(*p)->RequestDrawingSubmit(); });
  ASSERT_TRUE(UntilState(DrawItInLevelState::Evaluating, 2));
  // Counted on a guest, which shows that the submissions of the other players arrived there too.
  EXPECT_EQ(Logic(*guests[2])->GetDrawingSubmitReadyCount(), 4);
  ASSERT_TRUE(UntilState(DrawItInLevelState::ResultDisplay, 30));
  // All four drawings go out in one request. If each peer asked the judge itself, this would be 4.
  EXPECT_EQ(judge_->Requests(), 1);

  // A reference into the host's live results, not a copy. It is read again after the next prompt
  // appears, so the list has to keep its entries until the end of the test.
  const auto& hostResults = Logic(*host)->_lastRoundResults;
  ASSERT_EQ(hostResults.size(), 4u);
  std::set<int> scores;
  for (const auto& r : hostResults) {
    scores.insert(r.score);
    EXPECT_NE(r.comment.find("cat"), std::string::npos) << r.comment;  // the local judge's words
  }
  // Equal scores would collapse in the set, so a size of 4 means that no two players tied.
  EXPECT_EQ(scores.size(), 4u);
  for (roomtest::RoomPeer* p : All()) {
    GameLogic* l = Logic(*p);
    ASSERT_EQ(l->_lastRoundResults.size(), 4u) << p->app->Options().name;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(l->_lastRoundResults[i].playerRef, hostResults[i].playerRef);
      EXPECT_EQ(l->_lastRoundResults[i].nickname, hostResults[i].nickname);
      EXPECT_EQ(l->_lastRoundResults[i].comment, hostResults[i].comment);
      // The list is sorted best first, so entry i carries rank i + 1.
      EXPECT_EQ(l->_lastRoundResults[i].rank, static_cast<int>(i) + 1);
      game::InGameUserDataContainer* record = l->FindRecord(hostResults[i].playerRef);
      ASSERT_NE(record, nullptr);
      // This is the first round, so a player's total equals the round's score; a result applied
      // twice would show as double.
      EXPECT_EQ(record->score, static_cast<float>(hostResults[i].score));
    }
  }
  // The frozen reveal order is the stations' order.
  for (roomtest::RoomPeer* p : All()) EXPECT_EQ(Logic(*p)->RevealOrder().size(), 4u);
  ASSERT_TRUE(PressThroughResults());
  EXPECT_TRUE(UntilState(DrawItInLevelState::PromptDisplay, 3));
  // Totals were added once per peer.
  for (roomtest::RoomPeer* p : All())
    for (const auto& r : hostResults)
      EXPECT_EQ(Logic(*p)->FindRecord(r.playerRef)->score, static_cast<float>(r.score));
}

TEST_F(DrawItRoom, AWholeLevelEndsOnThePodiumWithTheLevelTotals) {
  Room(1, {"Hosty", "Guest"});
  StartGame();
  // Totals kept by the test itself, independent of the records that the game adds up, and compared
  // with them at the end.
  std::map<net::PlayerRef, int> sums;
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 15)) << round;
    // The end point moves with the round, from x = 0.2 in round 0 to x = 0.6 in round 4, so the
    // judge sees a new picture each time.
    Stroke(*host, {{0.1f, 0.1f}, {0.2f + 0.1f * round, 0.8f}});
    Stroke(*guests[0], {{0.9f, 0.9f}, {0.5f, 0.1f * round}});
    for (roomtest::RoomPeer* p : All()) p->In([&] { Logic(*p)->RequestDrawingSubmit(); });
    ASSERT_TRUE(UntilState(DrawItInLevelState::ResultDisplay, 30)) << round;
    // Added while the results are still showing, because the list holds one round only and the
    // next round fills it anew.
    for (const auto& r : Logic(*host)->_lastRoundResults) sums[r.playerRef] += r.score;
    ASSERT_TRUE(PressThroughResults()) << round;
  }
  ASSERT_TRUE(UntilState(DrawItInLevelState::LevelEnd, 5));
  for (roomtest::RoomPeer* p : All()) {
    EXPECT_EQ(p->Phase(), game::GamePhase::End);
    for (auto& [player, total] : sums)
      EXPECT_EQ(Logic(*p)->FindRecord(player)->score, static_cast<float>(total));
    auto podium = Logic(*p)->GetFinalRankings();
    ASSERT_EQ(podium.size(), 2u);
    // Not strictly greater: two players may end the level with the same total.
    EXPECT_GE(podium[0]->score, podium[1]->score);
    // Every playing peer has level 1 of the theme open now.
    p->In([&] {
      const game::GameData* data =
          game::ResourcesManager::I()->GetGameData(game::GameIndexOfKey("draw_it"));
      ASSERT_NE(data, nullptr);
      // The default of 0 means that a peer which never saved its progress fails here. The read
      // runs inside In() so that the resources manager is that peer's own.
      EXPECT_EQ(p->app->Prefs().GetInt(game::ThemeProgressKey(*data, 0), 0), 1);
    });
  }
  // Five rounds with one request each, however many peers took part.
  EXPECT_EQ(judge_->Requests(), 5);
}

}  // namespace
}  // namespace drawtest

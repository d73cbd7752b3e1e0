// What the drawing game checks of its peers and how its rounds keep time: hostile strokes,
// requests that name their sender, a leaver during the reveal, results larger than a message,
// the judging scan, and the state machine on the virtual tick clock.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/particle_system.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "games/draw_it/text_limits.h"
#include "tests/games/draw_it/draw_it_fixture.h"
#include "tests/games/draw_it/fake_upstream.h"

namespace drawtest {
namespace {

using game::DrawIt::Color32;
using game::DrawIt::PixelRaster;

class DrawItChecks : public DrawItFixture {
 protected:
  // Host and two clients at the start of Drawing.
  void Drawing() {
    Room(2, {"Hosty", "Mallory", "Alice"});
    StartGame();
    ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
    Frames(2);
  }
  PlayerController* ControllerOn(roomtest::RoomPeer& viewer, roomtest::RoomPeer& owner) {
    return Logic(viewer)->FindLiveController(owner.Me());
  }
};

TEST_F(DrawItChecks, HostileStrokesAreCheckedOnReceipt) {
  Drawing();
  roomtest::RoomPeer& mallory = *guests[0];
  roomtest::RoomPeer& alice = *guests[1];
  PlayerController* m = LocalController(mallory);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  mallory.In([&] {
    // Two snapshots in one stroke count as one.
    m->Rpc_SaveUndo();
    m->Rpc_SaveUndo();
    // Values that are not finite are dropped.
    m->Rpc_DrawPoint({nan, 0.5f}, {0, 0, 0, 1}, 4);
    m->Rpc_DrawSegment({0.5f, 0.5f}, {inf, 0.1f}, {0, 0, 0, 1}, 4);
    m->Rpc_DrawPoint({0.5f, 0.5f}, {nan, 0, 0, 1}, 4);
    // Coordinates are clamped to the board, sizes to the tools' range.
    m->Rpc_DrawPoint({5.0f, -3.0f}, {0, 0, 0, 1}, 999);
    m->Rpc_NotifyStrokeEnd();
  });
  Frames(5);
  PixelRaster expected;
  expected.Reset(256, 256, game::DrawIt::kWhite);
  expected.Stamp(255, 0, game::DrawIt::kBlack, game::DrawIt::kMaxBrushSize,
                 Board(*host, mallory)->CurrentBrush());
  for (roomtest::RoomPeer* viewer : {host, &alice}) {
    auto* board = Board(*viewer, mallory);
    EXPECT_EQ(board->Raster().UndoCount(), 1u);
    EXPECT_EQ(HashPixels(board->Raster().Pixels()), HashPixels(expected.Pixels()));
  }

  // A flood of the largest segments: most are refused by the host, which sends on only the
  // ones it took, so every board shows the same; the history never holds more than its 15
  // snapshots.
  // (Kept under the relay's own budget per sender, which would cut Mallory off first.)
  mallory.In([&] {
    for (int i = 0; i < 40; ++i) {
      m->Rpc_SaveUndo();
      m->Rpc_NotifyStrokeEnd();
    }
  });
  for (int frame = 0; frame < 10; ++frame) {
    mallory.In([&] {
      for (int i = 0; i < 30; ++i)
        m->Rpc_DrawSegment({0, static_cast<float>(i) / 30}, {1, 1}, {0.2f, 0.4f, 0.9f, 1}, 40);
    });
    Frame();
  }
  Frames(30);
  PlayerController* onHost = ControllerOn(*host, mallory);
  PlayerController* onAlice = ControllerOn(alice, mallory);
  ASSERT_NE(onHost, nullptr);
  ASSERT_NE(onAlice, nullptr);
  EXPECT_GT(onHost->Guard().Dropped(), 250);
  EXPECT_EQ(onAlice->Guard().Dropped(), 0);
  EXPECT_GT(host->runner->GetStats().refusedRpcs, 250u);
  EXPECT_EQ(HashPixels(Board(*host, mallory)->Raster().Pixels()),
            HashPixels(Board(alice, mallory)->Raster().Pixels()));
  EXPECT_LE(Board(*host, mallory)->Raster().UndoCount(), 15u);

  // Strokes on another player's board are not Mallory's to send.
  PlayerController* alicesOnMallory = ControllerOn(mallory, alice);
  uint64_t before = HashPixels(Board(*host, alice)->Raster().Pixels());
  mallory.In([&] {
    mallory.runner->SkipLocalRpcAuthorityCheckForTesting(true);
    alicesOnMallory->Rpc_DrawPoint({0.5f, 0.5f}, {0, 0, 0, 1}, 30);
  });
  Frames(5);
  EXPECT_EQ(HashPixels(Board(*host, alice)->Raster().Pixels()), before);
  EXPECT_EQ(HashPixels(Board(alice, alice)->Raster().Pixels()), before);
  EXPECT_GT(host->Logged("[NetworkRunner] Dropped RPC Rpc_DrawPoint"), 0u);
}

TEST_F(DrawItChecks, RequestsNameTheirSender) {
  Drawing();
  roomtest::RoomPeer& mallory = *guests[0];
  roomtest::RoomPeer& alice = *guests[1];
  // A player who came after the game started is not in it.
  roomtest::RoomPeer& late = AddDrawPeer("late", "Latecomer");
  Join(late);
  std::vector<std::pair<int, int>> counts;
  Logic(alice)->OnDrawingSubmitCountChanged.Add([&](int r, int t) { counts.push_back({r, t}); });

  late.In([&] { Logic(late)->RPC_RequestDrawingSubmit(); });
  Frames(5);
  EXPECT_TRUE(counts.empty());
  mallory.In([&] { Logic(mallory)->RPC_RequestDrawingSubmit(); });
  Frames(5);
  ASSERT_EQ(counts, (std::vector<std::pair<int, int>>{{1, 3}}));
  // Only Mallory's drawing is locked, on her own peer.
  EXPECT_FALSE(LocalController(mallory)->CanDraw);
  EXPECT_TRUE(LocalController(alice)->CanDraw);
  // Asking again changes nothing but the repeat.
  mallory.In([&] { Logic(mallory)->RPC_RequestDrawingSubmit(); });
  Frames(5);
  EXPECT_EQ(counts.back(), (std::pair<int, int>{1, 3}));
  EXPECT_EQ(State(*host), DrawItInLevelState::Drawing);
}

TEST_F(DrawItChecks, ALeaverDuringTheRevealIsSkippedAndNobodyIsMissed) {
  judged_ = false;  // backup scores at once
  Drawing();
  roomtest::RoomPeer& leaver = *guests[0];
  roomtest::RoomPeer& alice = *guests[1];
  std::vector<net::PlayerRef> revealedOnAlice;
  Logic(alice)->OnCurrentResultRevealChanged.Add(
      [&](const game::DrawIt::DrawItRoundResult& r, PlayerController*, engine::SceneObject*) {
        revealedOnAlice.push_back(r.playerRef);
      });
  for (roomtest::RoomPeer* p : All()) p->In([&] { Logic(*p)->RequestDrawingSubmit(); });
  ASSERT_TRUE(UntilState(DrawItInLevelState::ResultDisplay, 10));
  ASSERT_EQ(Logic(*host)->RevealOrder(),
            (std::vector<net::PlayerRef>{host->Me(), leaver.Me(), alice.Me()}));
  Leave(leaver);
  Frames(10);
  std::vector<roomtest::RoomPeer*> staying{host, &alice};
  // Everyone still there presses through each step; the leaver's step is passed by itself.
  ASSERT_TRUE(StepUntil(
      [&] {
        for (roomtest::RoomPeer* p : staying)
          p->In([&] { Logic(*p)->RequestAdvanceResultSequence(); });
        return State(*host) == DrawItInLevelState::PromptDisplay;
      },
      20));
  EXPECT_EQ(revealedOnAlice, (std::vector<net::PlayerRef>{host->Me(), alice.Me()}));
}

class DrawItLongResults : public DrawItChecks {
 protected:
  DrawItLongResults() {
    std::string comment;
    while (comment.size() < 400) comment += "Ünlü bir çizim, harika! ";
    std::string items = "[";
    for (int i = 0; i < 4; ++i)
      items += std::string(i ? "," : "") + "{\"index\":" + std::to_string(i) +
               ",\"score\":" + std::to_string(90 - i * 7) + ",\"comment\":\"" + comment + "\"}";
    items += "]";
    upstream_.Answer(200, judgesvc::WrapAsChatCompletion(items));
    judgeOptions_.upstreamUrl = upstream_.Url();
    judgeOptions_.upstreamKey = "key";
  }
  FakeUpstream upstream_;
};

TEST_F(DrawItLongResults, ResultsLargerThanAMessageArriveWhole) {
  Room(3, {"AVeryLongNicknameHostHere", "AVeryLongNicknameNumberOne", "AVeryLongNicknameNumberTwo",
           "AVeryLongNicknameNumber3"});
  StartGame();
  ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
  for (roomtest::RoomPeer* p : All()) Stroke(*p, {{0.2f, 0.2f}, {0.8f, 0.7f}});
  for (roomtest::RoomPeer* p : All()) p->In([&] { Logic(*p)->RequestDrawingSubmit(); });
  ASSERT_TRUE(UntilState(DrawItInLevelState::ResultDisplay, 30));
  const auto& sent = Logic(*host)->_lastRoundResults;
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].score, 90);
  EXPECT_LE(sent[0].comment.size(), game::DrawIt::kMaxCommentBytes);
  EXPECT_GT(sent[0].comment.size(), game::DrawIt::kMaxCommentBytes - 4);
  for (roomtest::RoomPeer* p : All()) {
    EXPECT_EQ(p->Logged("-byte limit"), 0u);
    const auto& got = Logic(*p)->_lastRoundResults;
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(got[i].comment, sent[i].comment);
      EXPECT_EQ(got[i].nickname, sent[i].nickname);
      EXPECT_EQ(Logic(*p)->FindRecord(sent[i].playerRef)->score, static_cast<float>(sent[i].score));
    }
  }
  EXPECT_EQ(upstream_.Body().find("AVeryLongNickname"), std::string::npos);
}

class DrawItSolo : public DrawItFixture {
 protected:
  void SetUp() override {
    judged_ = false;  // backup scores at once
    DrawItFixture::SetUp();
    Room(0, {"Solo"});
    StartGame();
  }
  GameLogic& L() { return *Logic(*host); }
  // Ticks until the host's state is `s`, or -1.
  int TicksUntil(DrawItInLevelState s, double seconds = 60) {
    int ticks = 0;
    bool ok = StepUntil(
        [&] {
          ++ticks;
          return State(*host) == s;
        },
        seconds);
    return ok ? ticks - 1 : -1;
  }
  void Press() {
    host->In([&] { L().RequestAdvanceResultSequence(); });
  }
};

TEST_F(DrawItSolo, EachStateLastsItsTime) {
  ASSERT_EQ(State(*host), DrawItInLevelState::LevelStart);
  EXPECT_NEAR(TicksUntil(DrawItInLevelState::PromptDisplay), 120, 3);
  EXPECT_EQ(L().CurrentPrompt, "cat");
  EXPECT_NEAR(TicksUntil(DrawItInLevelState::Drawing), 180, 3);
  EXPECT_NEAR(TicksUntil(DrawItInLevelState::Evaluating), 45 * 60, 3);
  // Nothing was drawn: nothing to judge.
  EXPECT_TRUE(host->app->GetLog().Contains("[DrawIt] No AI submission found."));
  EXPECT_NEAR(TicksUntil(DrawItInLevelState::ResultDisplay), 180, 3);
  EXPECT_EQ(L()._lastRoundResults.at(0).comment, "AI evaluation could not be completed.");
  EXPECT_EQ(L()._lastRoundResults.at(0).score, 50);
  // Nothing moves until the player presses Next; then 1.2 s, the final stage, 0.25 s.
  Seconds(5);
  EXPECT_EQ(State(*host), DrawItInLevelState::ResultDisplay);
  Press();
  Frames(2);
  EXPECT_TRUE(L().IsWaitingForPostRoundContinue);
  ASSERT_TRUE(StepUntil([&] { return L().IsPostRoundCameraResetStage.Get(); }, 2));
  Press();
  EXPECT_NEAR(TicksUntil(DrawItInLevelState::NextPrompt), 15, 3);
  EXPECT_NEAR(TicksUntil(DrawItInLevelState::PromptDisplay), 3, 2);
  EXPECT_EQ(L().CurrentPrompt, "dog");
  EXPECT_EQ(L().CurrentPromptIndex, 1);
}

TEST_F(DrawItSolo, PauseDoesNotStretchAPhase) {
  ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
  host->In([&] { L().IsPaused = true; });
  Seconds(50);
  EXPECT_EQ(State(*host), DrawItInLevelState::Drawing);
  host->In([&] { L().IsPaused = false; });
  Frames(2);
  EXPECT_EQ(State(*host), DrawItInLevelState::Evaluating);
}

TEST_F(DrawItSolo, SubmittingEndsTheDrawingAtOnce) {
  ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
  Seconds(2);
  host->In([&] { L().RequestDrawingSubmit(); });
  EXPECT_EQ(State(*host), DrawItInLevelState::Evaluating);
  EXPECT_FALSE(L().PhaseTimer.Get().IsRunning());
}

TEST_F(DrawItSolo, LevelsKeepTheirFirstFivePromptsOrNone) {
  struct Case {
    std::vector<std::string> prompts;
    std::vector<std::string> played;
  } cases[] = {
      {{"a", " ", "b", "c", "", "d", "e", "f", "g"}, {"a", "b", "c", "d", "e"}},
      {{"x", "y"}, {"x", "y"}},
      {{" ", "\t", ""}, {}},
  };
  for (const Case& c : cases) {
    host->In([&] { L().LoadLevel(game::DrawIt::ThemeLevel{c.prompts}, 1); });
    Frames(2);
    EXPECT_EQ(L()._runtimePrompts, c.played);
    if (c.played.empty()) {
      EXPECT_TRUE(
          host->app->GetLog().Contains("[DrawIt] No prompt found in level or prompt data."));
    } else {
      EXPECT_EQ(State(*host), DrawItInLevelState::LevelStart);
      EXPECT_NEAR(TicksUntil(DrawItInLevelState::PromptDisplay), 60, 3);  // a 1 s start delay
      EXPECT_EQ(L().CurrentPrompt, c.played.front());
    }
  }
}

TEST_F(DrawItSolo, TheScanStopsWhenTheResultsShow) {
  ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
  host->In([&] { L().RequestDrawingSubmit(); });
  game::DrawIt::PlayerArea* area = L().currentPlayerAreaEnvironment->PlayerAreas.at(0);
  Frames(2);
  EXPECT_TRUE(L().IsScanRunning());
  EXPECT_TRUE(area->scanAnimParticle->IsEmitting());
  // One station scans for 5 s; the results show after 3.
  ASSERT_TRUE(UntilState(DrawItInLevelState::ResultDisplay, 5));
  EXPECT_FALSE(L().IsScanRunning());
  EXPECT_FALSE(area->scanAnimParticle->IsPlaying());  // cleared, not left to fade
}

}  // namespace
}  // namespace drawtest

namespace drawtest {
namespace {

class DrawItStations : public DrawItFixture {};

TEST_F(DrawItStations, TheScoreDisplayFillsCollectsAndEndsOnTheRecordedTotal) {
  judged_ = false;  // 50 for everybody
  Room(1, {"Hosty", "Guest"});
  StartGame();
  ASSERT_TRUE(UntilState(DrawItInLevelState::Drawing, 10));
  for (roomtest::RoomPeer* p : All()) p->In([&] { Logic(*p)->RequestDrawingSubmit(); });
  ASSERT_TRUE(UntilState(DrawItInLevelState::ResultDisplay, 10));
  game::DrawIt::PlayerArea* hostArea = Logic(*guests[0])->GetPlayerArea(0);
  game::DrawIt::PlayerArea* guestArea = Logic(*guests[0])->GetPlayerArea(1);
  // The revealed station opens and fills to the score; the other stays closed.
  Seconds(2.5);
  EXPECT_TRUE(hostArea->beautyScoreAnim->GetBool("isOpen"));
  EXPECT_FALSE(guestArea->beautyScoreAnim->GetBool("isOpen"));
  EXPECT_EQ(hostArea->ScoreToCollect(), 50);
  EXPECT_FLOAT_EQ(hostArea->resultRevealSlider->Value(), 50);
  EXPECT_EQ(hostArea->currentScoreText->text, "50");
  // Both press: the score is collected into the total, and the next reveal comes 1.2 s later,
  // before the count (0.77 s after a 0.5 s wait) is over; the total still ends on 50.
  for (roomtest::RoomPeer* p : All()) p->In([&] { Logic(*p)->RequestAdvanceResultSequence(); });
  ASSERT_TRUE(StepUntil([&] { return hostArea->IsParticlePlaying(); }, 1));
  ASSERT_TRUE(StepUntil([&] { return Logic(*guests[0])->CurrentResultRevealIndex.Get() == 1; }, 3));
  Frames(2);
  EXPECT_EQ(hostArea->CurrentTotalScore(), 50);
  EXPECT_EQ(hostArea->totalScoreText->text, "50");
  EXPECT_GT(hostArea->EmittedCollectParticles(), 0);
  EXPECT_TRUE(guestArea->beautyScoreAnim->GetBool("isOpen"));
  EXPECT_FALSE(hostArea->beautyScoreAnim->GetBool("isOpen"));
}

}  // namespace
}  // namespace drawtest

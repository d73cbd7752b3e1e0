// A client that sends anything: out-of-range indices, hostile nicknames, repeated first
// nicknames, repeated and foreign "loaded" reports; and a room whose players leave or go back to
// the lobby at the wrong moment.

#include <gtest/gtest.h>

#include <climits>

#include "core/room/network_player_controller.h"
#include "tests/support/room_fixture.h"

namespace roomtest {
namespace {

using game::GameLoader;
using game::GamePhase;
using game::PlayerObject;
using game::PlayerRegistry;

// Sets a client that ignores the rules against a host and an honest client, and checks what the
// receivers make of it. Messages go out through FromEvil or directly on the hostile peer's
// objects, and the results are read mainly from the host's and Bob's records, logs and loader. The
// later tests pause Bob, make him leave or send the room back to the lobby, so that a load or
// countdown is interrupted at a chosen point.
class HostileTest : public RoomFixture {
 protected:
  // Host, a hostile client (whose stored nickname is already hostile) and an honest one.
  void SetUp() override {
    host = &AddPeer("host", "Hosty");
    evil = &AddPeer("evil", "\x01<b>Evil\nNameThatIsTooLong");
    b = &AddPeer("b", "Bob");
    Host(*host);
    Join(*evil);
    Join(*b);
    EnterLobby();
    for (RoomPeer* p : {evil, b}) p->In([&] { p->Local()->Rpc_ToggleReadyState(); });
    ASSERT_TRUE(
        StepUntil([&] { return host->In([] { return PlayerRegistry::IsAllPlayersReady(); }); }));
    // Switched off on this peer alone, so RPCs it has no right to send still go out. With the
    // local check on they would stop here, and the host's refusal would not be tested.
    evil->runner->SkipLocalRpcAuthorityCheckForTesting(true);
  }
  void Load() {
    host->In([&] { host->Loader()->RPC_LoadGame(kBandIndex, 0); });
  }
  bool Started(RoomPeer& p) { return p.Game().Has("countdown finished"); }
  // Searches the copies on peer p, so the same owner gives a different object on each peer. The
  // result is null until the spawn has reached that peer, so callers wait for it or assert first.
  TestPlayerController* ControllerOf(RoomPeer& p, net::PlayerRef owner) {
    for (auto* c : p.app->FindObjectsOfType<TestPlayerController>())
      if (c->Object()->InputAuthority() == owner) return c;
    return nullptr;
  }
  template <class F>
  void FromEvil(F&& f) {
    // The call is made on the client's own record, so these tests are about bad values and
    // repeats, not about missing authority.
    evil->In([&] { f(*evil->Local()); });
    Frames(10);  // two hops: to the host, then relayed to the others
  }

  RoomPeer* host = nullptr;
  RoomPeer* evil = nullptr;
  RoomPeer* b = nullptr;
};

TEST_F(HostileTest, NicknamesAreCleanedAndAnnouncedOncePerRecord) {
  // Control characters go first, then the name is cut to 16: 3 for the tag, 4 each for Evil, Name
  // and That, and 1 for I. Cut before cleaning, the two removed characters would have used up
  // places. The record keeps the tag, while the notice breaks it with a zero width space after the
  // bracket.
  const std::string clean = "<b>EvilNameThatI";
  const std::string notice =
      "notice 1 <color=black><\u200Bb>EvilNameThatI</color> has joined the room.";
  for (RoomPeer* p : {host, evil, b}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->Record(evil->Me())->Nickname->Value(), clean);
    EXPECT_EQ(p->screens.Count(notice), p == b ? 0u : 1u);  // Bob joined after the notice
  }
  const size_t hostNotices = host->screens.CountPrefix("notice 1 ");
  const size_t bNotices = b->screens.CountPrefix("notice 1 ");
  for (int i = 0; i < 3; ++i)
    FromEvil([](PlayerObject& self) { self.Rpc_SetNickname("Again\x1b[31m", true); });
  FromEvil([](PlayerObject& self) {
    self.Rpc_SetNickname(std::string(400, 'x'), true);  // long, but within the RPC size rule
  });
  for (RoomPeer* p : {host, b}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->Record(evil->Me())->Nickname->Value(), std::string(16, 'x'));
  }
  EXPECT_EQ(host->screens.CountPrefix("notice 1 "), hostNotices);
  EXPECT_EQ(b->screens.CountPrefix("notice 1 "), bNotices);
  FromEvil([](PlayerObject& self) { self.Rpc_SetNickname("Ok[31m", false); });
  EXPECT_EQ(b->Record(evil->Me())->Nickname->Value(), "Ok[31m");
}

TEST_F(HostileTest, AvatarIndicesOutsideThePoolAreRefusedByTheHostAndGoNoFurther) {
  int before = host->Record(evil->Me())->AvatarIndex;
  struct Case {
    int avatar;
    const char* text;
  };
  const Case cases[] = {{8, "8"}, {-1, "-1"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.avatar);
    FromEvil([&](PlayerObject& self) { self.Rpc_SetAvatarIndex(c.avatar); });
    std::string warning = std::string(
                              "[PlayerObject] Rpc_SetAvatarIndex from [Player:2] ignored: "
                              "avatar ") +
                          c.text + " is not in 0..7";
    // The value is part of the text, so exactly one match is expected even though the log still
    // holds the earlier cases.
    EXPECT_EQ(host->Logged(warning), 1u);
    EXPECT_EQ(b->Logged(warning), 0u);  // the host refused it, so Bob never heard of it
    for (RoomPeer* p : {host, b}) EXPECT_EQ(p->Record(evil->Me())->AvatarIndex, before);
  }
  EXPECT_EQ(host->runner->GetStats().refusedRpcs, 4u);
  // A flood of them writes a few lines, then a summary.
  for (int i = 0; i < 50; ++i) FromEvil([](PlayerObject& self) { self.Rpc_SetAvatarIndex(99); });
  // This prefix also matches the four warnings from the cases above, so the 50 calls may add at
  // most one more line that starts this way.
  EXPECT_LE(host->Logged("[PlayerObject] Rpc_SetAvatarIndex from [Player:2] ignored"), 5u);
  // The played-with-friends event is taken once a record (its owner sends it when the record
  // spawns): repeats are refused.
  int views = b->session.contentViews;
  for (int i = 0; i < 3; ++i)
    FromEvil([](PlayerObject& self) { self.RPC_SendMultiplayerPlayedWithFriendsEvent(); });
  EXPECT_EQ(b->session.contentViews, views + 1);
  // A request always resolves inside the pool, the most negative one included.
  FromEvil([](PlayerObject& self) { self.Rpc_RequestAvatarIndex(INT_MIN); });
  int resolved = b->Record(evil->Me())->AvatarIndex;
  // INT_MIN has no positive counterpart in int, and the remainder in C++ takes the sign of the
  // dividend, so both ends of the range are checked.
  EXPECT_GE(resolved, 0);
  EXPECT_LT(resolved, 8);
}

TEST_F(HostileTest, RpcsWithoutAuthorityAreDropped) {
  evil->In([&] {
    evil->Loader()->RPC_LoadGame(99, 0);
    evil->Loader()->RPC_ReturnAllToLobby();
    evil->Lobby()->RPC_SelectedThemeOnUI(1);
    evil->Record(b->Me())->Rpc_SetNickname("Hijacked", false);
  });
  Frames(4);
  EXPECT_EQ(host->Logged("[NetworkRunner] Dropped RPC "), 4u);
  EXPECT_FALSE(host->Lobby()->isLobbyPlayingGame);
  EXPECT_EQ(b->Local()->Nickname->Value(), "Bob");
  EXPECT_EQ(host->Lobby()->currentSelectedThemeIndex, 0);
  // A load with an index outside the catalogue does nothing anywhere.
  host->In([&] { host->Loader()->RPC_LoadGame(99, 0); });
  Frames(4);
  for (RoomPeer* p : {host, evil, b}) {
    // Each peer refuses for itself. The count is 1 on the hostile client too, as its own call with
    // 99 did not get as far as this check.
    EXPECT_EQ(p->Logged("[GameLoader] RPC_LoadGame ignored: game 99 is out of range"), 1u);
    EXPECT_FALSE(p->screens.Has("loading Game will start soon!"));
    EXPECT_EQ(p->Loader()->currentGameController, nullptr);
  }
}

TEST_F(HostileTest, LoadedReportsCountOncePerExpectedPlayer) {
  // With Bob silent the load stays open at 2 of 3, which leaves time for the extra reports.
  Pause(*b, true);  // Bob's report is late
  Load();
  GameLoader& loader = *host->Loader();
  ASSERT_TRUE(StepUntil([&] { return loader.loadedPlayerCount == 2; }));
  TestPlayerController* own = ControllerOf(*evil, evil->Me());
  ASSERT_NE(own, nullptr);
  evil->In([&] {
    for (int i = 0; i < 3; ++i) own->RPC_OnPlayerLoadedGame();  // repeats
  });
  ASSERT_TRUE(StepUntil([&] { return host->Logged("[GameLoader] Ignored a repeated") == 3; }));
  // Through Bob's controller: the sender lacks the authority.
  ASSERT_TRUE(StepUntil([&] { return ControllerOf(*evil, b->Me()) != nullptr; }));
  // A report accepted here would fill Bob's place and open the countdown while he is still
  // loading.
  evil->In([&] { ControllerOf(*evil, b->Me())->RPC_OnPlayerLoadedGame(); });
  Frames(4);
  EXPECT_EQ(host->Logged("[NetworkRunner] Dropped RPC RPC_OnPlayerLoadedGame from [Player:2]"), 1u);
  // From a player who joined after the load.
  RoomPeer& late = AddPeer("late", "Lale");
  Join(late);
  // The host gives the newcomer a controller by hand; its spawn sends the report without a call
  // from the test.
  host->In([&] {
    host->runner->Spawn(kTestPlayerControllerTemplate, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                        late.Me());
  });
  ASSERT_TRUE(StepUntil([&] { return host->Logged("not expected in this load") == 1; }));
  EXPECT_EQ(loader.loadedPlayerCount, 2);
  EXPECT_TRUE(loader.isGameLoading);
  EXPECT_FALSE(host->screens.Has("countdown shown"));

  Pause(*b, false);
  ASSERT_TRUE(StepUntil([&] { return host->screens.Has("countdown shown"); }));
  EXPECT_EQ(loader.loadedPlayerCount, 3);
  ASSERT_TRUE(StepUntil([&] { return Started(*host) && Started(*b) && Started(*evil); }));
  EXPECT_FALSE(Started(late));
}

TEST_F(HostileTest, ANewLoadDuringTheCountdownWaitsForItsOwnReports) {
  Load();
  ASSERT_TRUE(StepUntil([&] { return host->screens.Has("countdown shown"); }));
  Seconds(1);
  Pause(*b, true);
  Load();
  // 1 s + 3 s = 4 s since the first countdown appeared, longer than its 3 s, so a timer left
  // running would have finished by now.
  Seconds(3);
  EXPECT_FALSE(Started(*host));
  EXPECT_FALSE(host->Loader()->isTimerRunning);
  Pause(*b, false);
  ASSERT_TRUE(StepUntil([&] { return Started(*host) && Started(*b); }, 6));
  EXPECT_EQ(host->Game().Count("countdown finished"), 1u);
}

TEST_F(HostileTest, APlayerLeavingWhileLoadingIsNoLongerWaitedFor) {
  Pause(*b, true);
  Load();
  GameLoader& loader = *host->Loader();
  ASSERT_TRUE(StepUntil([&] { return loader.loadedPlayerCount == 2; }));
  Frames(30);
  EXPECT_TRUE(loader.isGameLoading);
  net::PlayerRef bRef = b->Me();
  Leave(*b);
  // No further report comes in: the departure lowers the target from 3 to 2, which matches the 2
  // reports already counted and opens the countdown.
  ASSERT_TRUE(StepUntil([&] { return host->screens.Has("countdown shown"); }));
  EXPECT_EQ(loader.waitingPlayerCount, 2);
  EXPECT_EQ(host->Logged("[GameLoader] " + bRef.ToString() + " left while loading; waiting for 2"),
            1u);
  ASSERT_TRUE(StepUntil([&] { return Started(*host) && Started(*evil); }));
}

TEST_F(HostileTest, TheCountdownIsClearedByTheLobbyAndByANewLoad) {
  Load();
  ASSERT_TRUE(StepUntil([&] { return b->screens.Has("countdown shown"); }));
  Seconds(1);
  host->In([&] { host->Loader()->RPC_ReturnAllToLobby(); });
  Frames(4);
  for (RoomPeer* p : {host, evil, b}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_FALSE(p->Loader()->isTimerRunning);
    EXPECT_FALSE(p->Loader()->startGameTimer.IsRunning());
    EXPECT_FALSE(p->screens.countDown.has_value());
    EXPECT_TRUE(p->screens.Has("countdown hidden"));
  }
  // About 2 s of the first countdown were left, so 4 s is enough for it to finish if it still ran.
  Seconds(4);
  for (RoomPeer* p : {host, evil, b}) {
    EXPECT_FALSE(Started(*p));
    EXPECT_EQ(p->EventCount("game start"), 0u);
  }
  // A new load waits for its own reports and its own full countdown.
  for (RoomPeer* p : {evil, b}) p->In([&] { p->Local()->Rpc_ToggleReadyState(); });
  Frames(4);
  Pause(*b, true);
  Load();
  Seconds(2);
  EXPECT_FALSE(Started(*host));
  EXPECT_TRUE(host->Loader()->isGameLoading);
  EXPECT_FALSE(host->Loader()->isTimerRunning);
  Pause(*b, false);
  ASSERT_TRUE(StepUntil([&] { return host->screens.Count("countdown shown") == 2; }));
  uint64_t shownAt = host->app->GetTime().frameCount;
  ASSERT_TRUE(StepUntil([&] { return Started(*host); }));
  // A full 180 frames are expected; had the earlier timer been carried on, about 120, the 2 s
  // left, would remain.
  EXPECT_NEAR(static_cast<double>(host->app->GetTime().frameCount - shownAt), 180.0, 2.0);
}

}  // namespace
}  // namespace roomtest

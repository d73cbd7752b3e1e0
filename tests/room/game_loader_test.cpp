// The game loader with the test mini-game: load, loaded reports, countdown, start on playing
// peers, late joiners, return to the lobby and the end-of-game handshake.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "tests/support/room_fixture.h"

namespace roomtest {
namespace {

using game::GameLoader;
using game::GamePhase;
using game::PlayerRegistry;

// Runs a host and clients frame by frame through game sessions. SetUp leaves three ready players
// in the lobby, Load sends the load from the host, and StepUntil, Frames and Seconds advance the
// room until the wanted state appears. The tests then read the loader, player records, screen log
// and game log of each peer, so a state that reached the host alone fails on the clients.
// PlayerRegistry is called without an object, so those calls run inside a peer's In, which decides
// whose registry answers.
class LoaderTest : public RoomFixture {
 protected:
  // Host and two clients in the lobby, everyone ready.
  void SetUp() override {
    host = &AddPeer("host", "Hosty");
    a = &AddPeer("a", "Alice");
    b = &AddPeer("b", "Bob");
    Host(*host);
    Join(*a);
    Join(*b);
    EnterLobby();
    // The clients alone toggle: the host's record counts as ready without it, which the
    // return-to-lobby test checks again.
    for (RoomPeer* p : {a, b}) p->In([&] { p->Local()->Rpc_ToggleReadyState(); });
    ASSERT_TRUE(
        StepUntil([&] { return host->In([] { return PlayerRegistry::IsAllPlayersReady(); }); }));
    Frames(3);
  }

  // The load takes effect on the host inside this call, so a test can read the host's loader,
  // lobby state and registry before the next frame. The clients follow as frames pass.
  void Load(int game = kBandIndex) {
    host->In([&] { host->Loader()->RPC_LoadGame(game, 0); });
  }
  // This and Started look for an entry in a log that keeps its history, so they stay true
  // afterwards. A second countdown has to be recognised by counting entries.
  bool CountdownShown(RoomPeer& p) { return p.screens.Has("countdown shown"); }
  bool Started(RoomPeer& p) { return p.Game().Has("countdown finished"); }
  // Loads and runs the countdown until the game has started on the three peers.
  void LoadAndStart() {
    Load();
    ASSERT_TRUE(StepUntil([&] { return Started(*host) && Started(*a) && Started(*b); }, 8));
    Frames(2);
  }

  RoomPeer* host = nullptr;
  RoomPeer* a = nullptr;
  RoomPeer* b = nullptr;
};

TEST_F(LoaderTest, LoadReportsCountdownAndStartOnEveryPeer) {
  Load();
  GameLoader& loader = *host->Loader();
  EXPECT_TRUE(host->Lobby()->isLobbyPlayingGame);
  EXPECT_EQ(host->In([] { return PlayerRegistry::CountInGamePlayers(); }), 3);
  // Each of the three players in the game owes a report. The countdown opens when
  // loadedPlayerCount has gone from 1 to 3.
  EXPECT_EQ(loader.waitingPlayerCount, 3);
  EXPECT_EQ(loader.loadedPlayerCount, 1);  // the host's own controller reported at its spawn
  EXPECT_TRUE(loader.isGameLoading);
  // Closed once for a load that goes through: a second load makes it 2, and a refused one leaves
  // it at 0.
  EXPECT_EQ(host->session.matchmakingClosed, 1);

  ASSERT_TRUE(StepUntil([&] { return CountdownShown(*host); }));
  uint64_t shownAt = host->app->GetTime().frameCount;
  EXPECT_FALSE(loader.isGameLoading);
  EXPECT_EQ(loader.loadedPlayerCount, 3);
  EXPECT_EQ(host->Logged("Player Loaded Game "), 3u);
  // The running total is part of the log line, and just the last of the three reports reaches 3.
  EXPECT_EQ(host->Logged(" total 3"), 1u);
  ASSERT_TRUE(StepUntil([&] { return CountdownShown(*a) && CountdownShown(*b); }));
  Frame();
  EXPECT_TRUE(host->screens.countDown.has_value());
  // The fallback of -1 lies below the range, so a client with no countdown value fails this check
  // instead of passing the upper bound alone.
  EXPECT_GT(a->screens.countDown.value_or(-1.0f), 2.5f);
  EXPECT_LE(a->screens.countDown.value_or(-1.0f), 3.0f);

  ASSERT_TRUE(StepUntil([&] { return Started(*host); }, 5));
  uint64_t startedAt = host->app->GetTime().frameCount;
  // Frames from shown to finished are 3 x 60 = 180, and 178 to 182 are accepted.
  EXPECT_NEAR(static_cast<double>(startedAt - shownAt), 180.0, 2.0);  // 3 s at 60 ticks
  ASSERT_TRUE(StepUntil([&] { return Started(*a) && Started(*b); }));
  Frames(2);

  std::string seed;
  for (RoomPeer* p : {host, a, b}) {
    SCOPED_TRACE(p->app->Options().name);
    auto& log = p->Game();
    // One controller with the same seed; one per-player controller per player, all "ready".
    ASSERT_EQ(log.Count("countdown finished"), 1u);
    auto config = std::find_if(log.lines.begin(), log.lines.end(),
                               [](auto& l) { return l.rfind("HostConfigGame", 0) == 0; });
    ASSERT_NE(config, log.lines.end());
    // The host comes first in the loop and supplies the text that the clients' lines must equal.
    if (seed.empty()) seed = *config;
    EXPECT_EQ(*config, seed);
    // The games' own spawn hooks ran after the base's, which still reported and linked.
    EXPECT_EQ(log.Count("controller spawned"), 1u);
    for (RoomPeer* q : {host, a, b}) {
      EXPECT_TRUE(log.Has("char spawned " + std::to_string(q->Me().PlayerId())));
      EXPECT_EQ(log.Count("network spawned " + std::to_string(q->Me().PlayerId())), 1u);
    }
    EXPECT_EQ(p->Phase(), GamePhase::Game);
    EXPECT_EQ(p->EventCount("game start"), 1u);
    EXPECT_TRUE(p->screens.Has("loading Game will start soon!"));
    EXPECT_TRUE(p->screens.Has("loading hidden"));
    EXPECT_TRUE(p->screens.Has("countdown hidden"));
    EXPECT_FALSE(p->Loader()->isTimerRunning);
    ASSERT_NE(p->Loader()->currentGameController, nullptr);
    EXPECT_TRUE(p->Loader()->currentGameController->isGameStarted);
    EXPECT_EQ(p->app->GetScreen().orientation, engine::ScreenOrientation::LandscapeLeft);
    EXPECT_TRUE(p->Logged("Setting game orientation to: LandscapeLeftfrom host config"));
    game::PlayerObject* own = p->Local();
    ASSERT_NE(own->Controller.Get(), nullptr);
    EXPECT_EQ(own->Controller.Get()->playerObject, own);
    // The suffix depends on the peer that looks: Local marks the controller of its own player, and
    // State is added on the host. For Alice, player 2, the name on her own peer is "Player_2
    // Controller  (Local)", with two spaces.
    EXPECT_EQ(own->Controller.Get()->GetObject().Name(),
              "Player_" + std::to_string(p->Me().PlayerId()) + " Controller  (Local)" +
                  (p == host ? " (State)" : ""));
  }
  int32_t seedValue = host->Loader()->currentGameController->gameInitSeed;
  EXPECT_GE(seedValue, 0);
  EXPECT_LE(seedValue, 998);
  EXPECT_EQ(a->Loader()->currentGameController->gameInitSeed, seedValue);
  EXPECT_TRUE(std::regex_search(
      host->Loader()->currentGameController->GetObject().GetComponent<engine::TextLabel>()->text,
      std::regex("^Ping: [0-9]+\\.[0-9]{2} ms$")));
}

// Neither joiner was in the room at load time, so neither belongs to this game's players,
// whichever side of the start it arrives on.
TEST_F(LoaderTest, LateJoinersNeitherPlayNorStartTheGame) {
  Load();
  ASSERT_TRUE(StepUntil([&] { return CountdownShown(*host); }));
  RoomPeer& during = AddPeer("during", "Dina");
  Join(during);  // arrives while the countdown runs
  ASSERT_TRUE(StepUntil([&] { return Started(*host) && Started(*a) && Started(*b); }));
  Frames(5);
  RoomPeer& after = AddPeer("after", "Ali");
  Join(after);
  Frames(5);
  for (RoomPeer* p : {&during, &after}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_FALSE(Started(*p));
    EXPECT_EQ(p->EventCount("game start"), 0u);
    EXPECT_FALSE(p->Local()->isPlaying);
    EXPECT_FALSE(p->In([] { return PlayerRegistry::IsLocalPlayerInGame(); }));
    EXPECT_EQ(p->app->GetScreen().orientation, engine::ScreenOrientation::Portrait);
    EXPECT_EQ(p->Game().CountPrefix("char spawned"), 0u);  // its own record is not ready
    // The controller object does reach the late peers, so the absence of a start is not due to a
    // missing controller.
    ASSERT_NE(p->Loader()->currentGameController, nullptr);
    EXPECT_EQ(p->In([] { return PlayerRegistry::CountInGamePlayers(); }), 3);
  }
  // The controller arrived before the start on one, after it on the other.
  EXPECT_EQ(during.Game().CountPrefix("HostConfigGame"), 1u);
  EXPECT_EQ(after.Game().CountPrefix("HostConfigGame"), 0u);
  EXPECT_EQ(host->Phase(), GamePhase::Game);
}

TEST_F(LoaderTest, ReturnToLobbyUnloadsEverythingAndReArmsTheReadyFlags) {
  LoadAndStart();
  host->In([&] { host->Loader()->RPC_ReturnAllToLobby(); });
  ASSERT_TRUE(
      StepUntil([&] { return a->Phase() == GamePhase::Lobby && b->Phase() == GamePhase::Lobby; }));
  Frames(6);
  for (RoomPeer* p : {host, a, b}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->Phase(), GamePhase::Lobby);
    EXPECT_EQ(p->Loader()->currentGameController, nullptr);
    EXPECT_EQ(p->Loader()->currentGameNetworkObject, nullptr);
    EXPECT_TRUE(p->Game().Has("controller despawned"));
    EXPECT_EQ(p->Game().CountPrefix("char despawned"), 3u);
    EXPECT_FALSE(p->Lobby()->isLobbyPlayingGame);
    for (game::PlayerObject* r : p->Players()) {
      EXPECT_FALSE(r->isPlaying);
      EXPECT_EQ(r->Controller.Get(), nullptr);
      // Compares two booleans: true is expected for the host's record and false for the clients'
      // records, so the clients have to press ready again before the room as a whole is ready.
      EXPECT_EQ(r->isPlayerReadyForGame.Get(), r->Owner() == host->Me());
    }
  }
  EXPECT_FALSE(host->In([] { return PlayerRegistry::IsAllPlayersReady(); }));
}

TEST_F(LoaderTest, APlayerWhoLeavesTheGameWillinglyLosesOnlyItsController) {
  LoadAndStart();
  net::PlayerRef aRef = a->Me();
  // Leaving takes two steps: the RPC tells the other peers, which clears isPlaying and the
  // controller there, and ChangeGameState moves the leaving client itself to the lobby phase.
  a->In([&] {
    a->Local()->RPC_OnPlayerReturnedLobbyWillingly();
    a->Phases().ChangeGameState(GamePhase::Lobby);
  });
  ASSERT_TRUE(StepUntil([&] { return !b->Record(aRef)->isPlaying; }));
  Frames(3);
  EXPECT_EQ(host->Record(aRef)->Controller.Get(), nullptr);
  EXPECT_FALSE(a->Local()->isPlayerReadyForGame);
  for (RoomPeer* p : {host, b}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->Phase(), GamePhase::Game);
    EXPECT_NE(p->Local()->Controller.Get(), nullptr);
    EXPECT_TRUE(p->Local()->isPlaying);
    // The hub hears of the despawn before the game's own hook.
    auto& lines = p->Game().lines;
    // Alice is player 2. Stepping back one line below is valid since LoadAndStart has already put
    // spawn lines in front of this one.
    auto it = std::find(lines.begin(), lines.end(), "char despawned 2");
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(*(it - 1), "event controller despawned 2");
  }
  EXPECT_EQ(host->In([] { return PlayerRegistry::CountInGamePlayers(); }), 2);
  // Outside a game the request does nothing.
  host->ChangePhase(GamePhase::End);
  b->In([&] { b->Local()->RPC_OnPlayerReturnedLobbyWillingly(); });
  Frames(4);
  EXPECT_TRUE(host->Record(b->Me())->isPlaying);
}

TEST_F(LoaderTest, LoadingAnotherGameDespawnsTheOldControllerFirst) {
  LoadAndStart();
  int32_t firstSeed = host->Loader()->currentGameController->gameInitSeed;
  Load(kDrawItIndex);
  ASSERT_TRUE(StepUntil([&] { return a->Game().Count("countdown finished") == 2; }, 8));
  auto& lines = a->Game().lines;
  auto despawn = std::find(lines.begin(), lines.end(), "controller despawned");
  auto second = std::find_if(lines.rbegin(), lines.rend(),
                             [](auto& l) { return l.rfind("HostConfigGame", 0) == 0; });
  ASSERT_NE(despawn, lines.end());
  // The right side turns the reverse iterator into a forward index: in a log of 10 lines with the
  // last match at index 7, rend - second is 8 and the result 7. With no match it is -1, and the
  // check fails.
  EXPECT_LT(despawn - lines.begin(), lines.rend() - second - 1);
  EXPECT_NE(host->Loader()->currentGameController->gameInitSeed, firstSeed);
  EXPECT_EQ(a->Loader()->currentGameController->gameInitSeed,
            host->Loader()->currentGameController->gameInitSeed);
  EXPECT_EQ(host->session.matchmakingClosed, 2);
}

TEST_F(LoaderTest, EndHandshakeWaitsForEveryClientAndMovesLobbyPlayersToTheMenu) {
  LoadAndStart();
  a->ChangePhase(GamePhase::Lobby);  // left the game for the lobby
  for (RoomPeer* p : {host, b}) p->ChangePhase(GamePhase::End);
  Pause(*b, true);  // never acknowledges
  GameLoader& loader = *host->Loader();
  host->In([&] { loader.BeginIntentionalEndShutdownHandshake(); });
  EXPECT_FALSE(loader.HaveAllClientsAcknowledgedIntentionalEndShutdown());
  EXPECT_EQ(host->session.intentionalEnd, 1);
  ASSERT_TRUE(StepUntil([&] { return loader.intentionalEndShutdownAcks.count(a->Me()) > 0; }));
  EXPECT_EQ(a->Phase(), GamePhase::Menu);
  EXPECT_EQ(a->session.intentionalEnd, 1);
  EXPECT_EQ(host->Phase(), GamePhase::End);  // the end screen stays
  // A client has no one to wait for: it gets true here although Bob has not answered yet.
  EXPECT_TRUE(
      a->In([&] { return a->Loader()->HaveAllClientsAcknowledgedIntentionalEndShutdown(); }));
  // The session layer gives up after 2 s; the client that never answered is still missing.
  Seconds(2);
  EXPECT_FALSE(loader.HaveAllClientsAcknowledgedIntentionalEndShutdown());
  // Alice's entry is the single one; the host does not add itself to the set.
  EXPECT_EQ(loader.intentionalEndShutdownAcks.size(), 1u);

  Pause(*b, false);
  // The request outlasted the pause: Bob answers once he runs again, with no second Begin call.
  ASSERT_TRUE(StepUntil([&] { return loader.HaveAllClientsAcknowledgedIntentionalEndShutdown(); }));
  EXPECT_EQ(b->Phase(), GamePhase::End);
  EXPECT_EQ(b->session.intentionalEnd, 1);
  host->In([&] { host->runner->Shutdown(true, net::ShutdownReason::Ok); });
  ASSERT_TRUE(StepUntil([&] { return !a->runner->IsRunning() && !b->runner->IsRunning(); }));
}

TEST_F(LoaderTest, AGameWithoutAControllerTemplateNeverLeavesTheLobby) {
  const int bombMaze = 1;  // no controller template registered
  const struct {
    const char* how;
    std::function<void()> start;
  } cases[] = {
      {"start from the lobby state",
       [&] {
         // The index is set directly on the lobby state, and HostStartedGame starts from there;
         // the second case goes straight to the loader.
         host->Lobby()->currentSelectedGameIndex = bombMaze;
         host->Lobby()->HostStartedGame();
       }},
      {"the load sent as it is", [&] { host->Loader()->RPC_LoadGame(bombMaze, 0); }},
  };
  // Both cases run in the same room one after the other, so the first must leave nothing behind
  // that would disturb the second. Log counts add up across them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    host->In(c.start);
    EXPECT_FALSE(host->In([&] { return host->Loader()->HostLoadGame(bombMaze); }));
    Frames(10);
    for (RoomPeer* p : {host, a, b}) {
      SCOPED_TRACE(p->app->Options().name);
      EXPECT_EQ(p->screens.CountPrefix("loading"), 0u);
      EXPECT_EQ(p->Phase(), GamePhase::Lobby);
      EXPECT_FALSE(p->Lobby()->isLobbyPlayingGame);
      EXPECT_EQ(p->Loader()->currentGameController, nullptr);
      for (game::PlayerObject* r : p->Players()) EXPECT_FALSE(r->isPlaying);
    }
    EXPECT_FALSE(host->Loader()->isGameLoading);
    // A lower bound, because each case makes two attempts and the log keeps the lines of the case
    // before.
    EXPECT_GE(host->Logged("game 1 (Bomb Maze) has no controller template"), 1u);
    EXPECT_EQ(host->session.matchmakingClosed, 0);
  }
  EXPECT_EQ(host->app->GetPlatform().Haptics().CallCount("Play LightImpact"), 0u);
  // The room is still ready for a game that can start.
  LoadAndStart();
}

TEST_F(LoaderTest, SinglePlayerWithBotsWaitsOnlyForItsOwnReport) {
  Leave(*a);
  Leave(*b);
  // The leavers must be gone from the registry before the load, or they would be counted as
  // players to wait for.
  ASSERT_TRUE(StepUntil([&] { return host->In([] { return PlayerRegistry::CountAll(); }) == 1; }));
  host->Game().bots = 2;
  Load();
  GameLoader& loader = *host->Loader();
  EXPECT_EQ(loader.waitingPlayerCount, 1);
  EXPECT_EQ(loader.loadedPlayerCount, 1);
  Frame();
  EXPECT_TRUE(CountdownShown(*host));  // the first tick after the host's own report
  EXPECT_EQ(host->Logged("Player Loaded Game "), 1u);
  auto controllers = host->app->FindObjectsOfType<TestPlayerController>();
  ASSERT_EQ(controllers.size(), 3u);
  // A bot's controller has an input authority above 1000 and no player record. Comparing the two
  // conditions checks both directions: the host's controller must have a record and a low id.
  for (auto* c : controllers)
    EXPECT_EQ(c->playerObject == nullptr, c->Object()->InputAuthority().PlayerId() > 1000);
  ASSERT_TRUE(StepUntil([&] { return Started(*host); }));
}

}  // namespace
}  // namespace roomtest

// End to end: two headless partygame processes on one machine, the first serving the embedded
// relay and the second finding it. The host picks the band game and starts it from standard
// input, the client readies up; both play, return to the lobby, play again and reach the end
// screen and the menu.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e_game/game_processes.h"
#include "tests/support/child_process.h"

namespace e2egame {
namespace {

using testsupport::ChildProcess;

using GameEndToEnd = GameProcesses;

TEST_F(GameEndToEnd, HostAndClientPlayTheBandGameFromStandardInput) {
  ChildProcess& host = Game("host", {"--host"});
  std::string room = host.WaitFor("session: room ", 40);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in \w+ as host)")))
      << host.Output();
  const std::string code = m[1];
  ASSERT_NE(host.WaitFor("session: phase Lobby", 30), "") << host.Output();
  host.Send("game 12");
  ASSERT_NE(host.WaitFor("game: selected 12 Band"), "") << host.Output();
  host.Send("game 13");
  ASSERT_NE(host.WaitFor("lobby: no game 13"), "") << host.Output();

  ChildProcess& guest = Game("guest", {"--join", code});
  ASSERT_NE(guest.WaitFor("session: phase Lobby", 40), "") << guest.Output();
  ASSERT_NE(guest.WaitFor("game: selected 12 Band"), "") << guest.Output();
  ASSERT_TRUE(host.WaitForLast("game: ready ", "game: ready 1 of 2")) << host.Output();
  // A client cannot start, nor end a game, nor answer with anything but on or off.
  guest.Send("start");
  ASSERT_NE(guest.WaitFor("lobby: only the host can do that"), "") << guest.Output();
  guest.Send("finish");
  ASSERT_NE(guest.WaitFor("game: only the host does that"), "") << guest.Output();
  guest.Send("ready maybe");
  ASSERT_NE(guest.WaitFor("lobby: ready needs on or off"), "") << guest.Output();

  // Two rounds: back to the lobby after the first, the end screen after the second.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The guest readies once it sees itself not ready (back from a game, the flag is re-armed).
    ASSERT_TRUE(guest.WaitForLast("game: ready ", "game: ready 1 of 2")) << guest.Output();
    guest.Send("ready on");
    ASSERT_TRUE(host.WaitForLast("game: ready ", "game: ready 2 of 2")) << host.Output();
    host.Send("start");
    for (ChildProcess* p : {&host, &guest}) {
      ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Game", 30)) << p->Output();
      // Two players and two bots.
      ASSERT_NE(p->WaitFor("game: band ready with 4 records"), "") << p->Output();
    }
    if (round == 0) {
      guest.Send("lobby");
      ASSERT_NE(guest.WaitFor("game: only the host does that"), "") << guest.Output();
      host.Send("lobby");
      for (ChildProcess* p : {&host, &guest})
        ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Lobby")) << p->Output();
      ASSERT_TRUE(host.WaitForLast("game: ready ", "game: ready 1 of 2")) << host.Output();
    }
  }
  host.Send("finish");
  std::string end;
  for (ChildProcess* p : {&host, &guest}) {
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase End")) << p->Output();
    std::string line = p->WaitFor("game: end 1st ");
    ASSERT_TRUE(
        std::regex_match(line, std::regex(R"(game: end 1st \S+ 0, 2nd \S+ 0, 3rd \[Ai\] 2 0)")))
        << line;
    if (end.empty()) end = line;
    EXPECT_EQ(line, end);  // every peer ranks the same records
    // The host closes the room at the end; the end screen stays until Continue.
    ASSERT_NE(p->WaitFor("session: no room"), "") << p->Output();
    EXPECT_EQ(p->LinesStartingWith("session: phase ").back(), "session: phase End");
    p->Send("continue");
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Menu")) << p->Output();
  }
  for (ChildProcess* p : {&host, &guest}) {
    p->Send("quit");
    EXPECT_TRUE(p->Wait(15)) << p->Output();
    EXPECT_EQ(p->ExitCode(), 0);
  }
}

// The platformer: a host and a client, each driven by the recorded tracks, play the first level
// and the host takes everyone back to the lobby.
TEST_F(GameEndToEnd, HostAndClientPlayThePlatformerFromRecordedTracks) {
#if defined(__SANITIZE_ADDRESS__)
  // A client's recorded track is played against a host several times slower than the recording.
  GTEST_SKIP() << "recorded tracks do not keep time under AddressSanitizer";
#endif
  ChildProcess& host = Game("host", {"--host", "--input-track", PARTY_TRACKS_DIR});
  std::string room = host.WaitFor("session: room ", 40);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in)")))
      << host.Output();
  ASSERT_NE(host.WaitFor("session: phase Lobby", 30), "") << host.Output();
  host.Send("game 4");
  ASSERT_NE(host.WaitFor("game: selected 4 Trap Platformer"), "") << host.Output();
  ChildProcess& guest = Game("guest", {"--join", m[1], "--input-track", PARTY_TRACKS_DIR});
  ASSERT_NE(guest.WaitFor("session: phase Lobby", 40), "") << guest.Output();
  ASSERT_NE(guest.WaitFor("game: selected 4 Trap Platformer"), "") << guest.Output();
  ASSERT_TRUE(guest.WaitForLast("game: ready ", "game: ready 1 of 2")) << guest.Output();
  // The lobby may still re-arm a player who has just joined: ready again until it holds.
  bool ready = false;
  for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
    guest.Send("ready on");
    ready = host.WaitForLast("game: ready ", "game: ready 2 of 2", 8);
  }
  ASSERT_TRUE(ready) << host.Output();
  // Start opens the settings popup; its answers pick the theme and level.
  host.Send("start");
  host.Send("theme 0");
  host.Send("level 0");
  for (ChildProcess* p : {&host, &guest}) {
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Game", 30)) << p->Output();
    ASSERT_NE(p->WaitFor("game: platformer track for meadow_01 with "), "") << p->Output();
  }
  // The host's character finishes the first level by its track, and every peer sees it; a
  // client's track plays against the host's simulation a round trip late and is not yet
  // reliable enough to finish.
  for (ChildProcess* p : {&host, &guest})
    ASSERT_NE(p->WaitFor("game: platformer finished 1", 60), "") << p->Output();
  // The platformer goes on level after level: the host takes everyone back to the lobby.
  host.Send("lobby");
  for (ChildProcess* p : {&host, &guest})
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Lobby")) << p->Output();
  for (ChildProcess* p : {&guest, &host}) {
    p->Send("quit");
    EXPECT_TRUE(p->Wait(15)) << p->Output();
    EXPECT_EQ(p->ExitCode(), 0);
  }
}

TEST_F(GameEndToEnd, CommandsTypedBeforeTheRoomExistsWaitForItsLobby) {
  ChildProcess& host = Game("host", {"--host"});
  host.Send("game 12");
  std::string room = host.WaitFor("session: room ", 40);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) )")))
      << host.Output();
  ChildProcess& guest = Game("guest", {"--join", m[1]});
  guest.Send("ready on");
  ASSERT_TRUE(host.WaitForLast("game: ready ", "game: ready 2 of 2", 40)) << host.Output();
  ASSERT_NE(host.WaitFor("game: selected 12 Band"), "") << host.Output();
  for (ChildProcess* p : {&host, &guest}) EXPECT_FALSE(p->Saw("lobby: ")) << p->Output();
  host.Send("start");
  ASSERT_NE(guest.WaitFor("game: band ready with 4 records", 30), "") << guest.Output();
}

}  // namespace
}  // namespace e2egame

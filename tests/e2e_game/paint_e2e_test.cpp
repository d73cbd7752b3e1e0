// End to end: paint hide-and-seek played by a host and clients as headless partygame processes
// through the embedded relay, scripted on standard input.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/relay_port.h"

namespace e2egame {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

class PaintEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(PARTYGAME_PATH)) GTEST_SKIP() << "missing " << PARTYGAME_PATH;
    std::signal(SIGPIPE, SIG_IGN);
    dir_ = fs::temp_directory_path() / ("party_e2e_paint_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "assets" / "paint_hide");
    // The real arena with a short round.
    std::ifstream in(fs::path(PARTY_SOURCE_DIR) / "assets" / "paint_hide" / "arena.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string arena = text.str();
    ASSERT_FALSE(arena.empty());
    arena.insert(arena.find('{') + 1,
                 R"("round": {"hidingDuration": 9, "hidersDisappearTime": 2, "huntingDuration": 30,
                    "whistleInterval": 3, "whistlePlayerInterval": 1, "shootingCooldown": 0.5},)");
    std::ofstream(dir_ / "assets" / "paint_hide" / "arena.json") << arena;
    setenv("PARTY_ASSETS_DIR", (dir_ / "assets").c_str(), 1);
  }
  void TearDown() override {
    games_.clear();
    unsetenv("PARTY_ASSETS_DIR");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  ChildProcess& Game(const std::string& name, std::vector<std::string> session) {
    fs::path data = dir_ / name;
    fs::create_directories(data);
    std::vector<std::string> args = {"--headless", "--data-dir",   data.string(),
                                     "--seconds",  "150",          "--nickname",
                                     name,         "--relay-port", std::to_string(relayPort_)};
    args.insert(args.end(), session.begin(), session.end());
    games_.push_back(std::make_unique<ChildProcess>(PARTYGAME_PATH, args));
    EXPECT_TRUE(games_.back()->Started());
    return *games_.back();
  }

  fs::path dir_;
  uint16_t relayPort_ = testsupport::EmbeddedRelayPortForTest();
  std::vector<std::unique_ptr<ChildProcess>> games_;
};

TEST_F(PaintEndToEnd, AScriptedRoundFromHidingToTheEnd) {
  ChildProcess& host = Game("Hoster", {"--host"});
  std::string room = host.WaitFor("session: room ", 40);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in)")))
      << host.Output();
  ASSERT_NE(host.WaitFor("session: phase Lobby", 30), "") << host.Output();
  ChildProcess& guest = Game("Guesty", {"--join", m[1]});
  ASSERT_NE(guest.WaitFor("session: phase Lobby", 40), "") << guest.Output();
  host.Send("game 2");
  ASSERT_NE(guest.WaitFor("game: selected 2 "), "") << guest.Output();
  ASSERT_TRUE(guest.WaitForLast("game: ready ", "game: ready 1 of 2")) << guest.Output();
  guest.Send("ready on");
  ASSERT_TRUE(host.WaitForLast("game: ready ", "game: ready 2 of 2")) << host.Output();
  host.Send("start");
  for (ChildProcess* p : {&host, &guest}) {
    ASSERT_NE(p->WaitFor("game: paint ready with 2 hiders", 40), "") << p->Output();
    ASSERT_NE(p->WaitFor("game: paint phase hiding"), "") << p->Output();
  }
  // Both paint; the guest walks five metres ahead, stops and strikes a pose.
  for (ChildProcess* p : {&host, &guest}) {
    p->Send("paint open");
    p->Send("paint color 0.2 0.6 0.9");
    p->Send("paint stroke");
    ASSERT_NE(p->WaitFor("game: paint stroke painted"), "") << p->Output();
    p->Send("paint close");
  }
  guest.Send("paint move 0 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  guest.Send("paint move 0 0");
  guest.Send("paint pose 2");
  ASSERT_NE(guest.WaitFor("game: paint pose 2"), "") << guest.Output();

  for (ChildProcess* p : {&host, &guest})
    ASSERT_NE(p->WaitFor("game: paint phase hunting", 30), "") << p->Output();
  // The whistles give the hiders away, on both.
  for (ChildProcess* p : {&host, &guest})
    ASSERT_NE(p->WaitFor("game: paint whistle ", 20), "") << p->Output();
  // The host's hunter turns to the guest's hider and fires.
  host.Send("paint where");
  guest.Send("paint where");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  host.Send("paint aim Guesty");
  ASSERT_NE(host.WaitFor("game: paint aiming at Guesty"), "") << host.Output();
  host.Send("paint fire");
  ASSERT_NE(host.WaitFor("game: paint fired"), "") << host.Output();
  for (ChildProcess* p : {&host, &guest}) {
    ASSERT_NE(p->WaitFor("game: paint hider of Guesty dead", 20), "") << p->Output();
    ASSERT_NE(p->WaitFor("game: paint phase end"), "") << p->Output();
    // The survivor first; the host fired one shot.
    ASSERT_NE(p->WaitFor("game: paint end Hoster 1 Guesty 0"), "") << p->Output();
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase End")) << p->Output();
  }
  for (ChildProcess* p : {&host, &guest}) {
    p->Send("quit");
    EXPECT_TRUE(p->Wait(15)) << p->Output();
    EXPECT_EQ(p->ExitCode(), 0);
  }
}

// Three processes: each client's shot is decided on the host. The first kill leaves two hiders
// and the round goes on; the second ends it, and the podium ranks the survivor, then the dead by
// fewer shots.
TEST_F(PaintEndToEnd, ThreePlayersHuntUntilOneHiderIsLeft) {
  ChildProcess& host = Game("Hoster", {"--host"});
  std::string room = host.WaitFor("session: room ", 40);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in)")))
      << host.Output();
  ASSERT_NE(host.WaitFor("session: phase Lobby", 30), "") << host.Output();
  ChildProcess& north = Game("Northy", {"--join", m[1]});
  ChildProcess& east = Game("Easty", {"--join", m[1]});
  for (ChildProcess* p : {&north, &east})
    ASSERT_NE(p->WaitFor("session: phase Lobby", 40), "") << p->Output();
  host.Send("game 2");
  for (ChildProcess* p : {&north, &east}) {
    ASSERT_NE(p->WaitFor("game: selected 2 "), "") << p->Output();
    p->Send("ready on");
  }
  ASSERT_TRUE(host.WaitForLast("game: ready ", "game: ready 3 of 3")) << host.Output();
  host.Send("start");
  for (ChildProcess* p : {&host, &north, &east})
    ASSERT_NE(p->WaitFor("game: paint ready with 3 hiders", 40), "") << p->Output();
  // Away from the spawn, where the hunters will stand: Northy five metres ahead, Easty five to one
  // side, the host to the other.
  north.Send("paint move 0 1");
  east.Send("paint move 1 0");
  host.Send("paint move -1 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  for (ChildProcess* p : {&host, &north, &east}) p->Send("paint move 0 0");

  for (ChildProcess* p : {&host, &north, &east})
    ASSERT_NE(p->WaitFor("game: paint phase hunting", 30), "") << p->Output();
  // The other hunters step off the spawn, out of the lines of fire (a hunter's body stops a
  // shot); then Northy's, still at the spawn, shoots Easty's hider.
  host.Send("paint move 1 -1");
  east.Send("paint move -1 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  for (ChildProcess* p : {&host, &east}) p->Send("paint move 0 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  north.Send("paint aim Easty");
  ASSERT_NE(north.WaitFor("game: paint aiming at Easty"), "") << north.Output();
  // The host simulates every client input it gets, in order, so one fire is enough; the retries
  // (after the client's cooldown) only cover input messages the network loses. A lost press is
  // no shot, so the scores below stay exact.
  bool killed = false;
  for (int attempt = 0; attempt < 4 && !killed; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    north.Send("paint fire");
    killed = !host.WaitFor("game: paint hider of Easty dead", 4).empty();
  }
  ASSERT_TRUE(killed) << host.Output();
  for (ChildProcess* p : {&north, &east})
    ASSERT_NE(p->WaitFor("game: paint hider of Easty dead", 20), "") << p->Output();
  // Two hiders live on: the round goes on until the host's hunter shoots Northy's.
  host.Send("paint aim Northy");
  ASSERT_NE(host.WaitFor("game: paint aiming at Northy"), "") << host.Output();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(host.Output().find("game: paint phase end"), std::string::npos) << host.Output();
  host.Send("paint fire");
  for (ChildProcess* p : {&host, &north, &east}) {
    ASSERT_NE(p->WaitFor("game: paint hider of Northy dead", 20), "") << p->Output();
    ASSERT_NE(p->WaitFor("game: paint end Hoster 1 Easty 0 Northy 1"), "") << p->Output();
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase End")) << p->Output();
  }
  for (ChildProcess* p : {&host, &north, &east}) {
    p->Send("quit");
    EXPECT_TRUE(p->Wait(15)) << p->Output();
    EXPECT_EQ(p->ExitCode(), 0);
  }
}

}  // namespace
}  // namespace e2egame

// End to end: a bots-only bomb maze match with the host and two clients as separate headless
// partygame processes on a partyrelay of their own. A bot plays every seat (autoplay on each
// peer, one more bot fills the fourth seat); the match plays to its end and every peer shows
// the same podium.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace e2egame {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

class BombMazeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // Three sanitized apps play a whole match several times slower than its time-out; the
    // in-process match tests cover the game under the sanitizer.
    GTEST_SKIP() << "a whole match takes too long under AddressSanitizer";
#endif
    if (!fs::exists(PARTYGAME_PATH) || !fs::exists(PARTYRELAY_PATH))
      GTEST_SKIP() << "missing " << PARTYGAME_PATH << " or " << PARTYRELAY_PATH;
    std::signal(SIGPIPE, SIG_IGN);
    dir_ = fs::temp_directory_path() / ("party_e2e_bomb_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    relay_ = std::make_unique<ChildProcess>(
        PARTYRELAY_PATH, std::vector<std::string>{"--bind", "127.0.0.1", "--regions", "eu=0"});
    ASSERT_TRUE(relay_->Started());
    std::string line = relay_->WaitFor("[partyrelay] serving", 10);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(eu=127\.0\.0\.1:(\d+))")))
        << relay_->Output();
    cloud_ = (dir_ / "cloud.json").string();
    std::ofstream(cloud_) << R"({"regions": {"eu": "127.0.0.1:)" << m[1] << R"("}})";
  }
  void TearDown() override {
    games_.clear();
    relay_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  ChildProcess& Game(const std::string& name, std::vector<std::string> session) {
    fs::path data = dir_ / name;
    fs::create_directories(data);
    std::vector<std::string> args = {"--headless",  "--cloud",   cloud_, "--data-dir",
                                     data.string(), "--seconds", "420"};
    args.insert(args.end(), session.begin(), session.end());
    games_.push_back(std::make_unique<ChildProcess>(PARTYGAME_PATH, args));
    EXPECT_TRUE(games_.back()->Started());
    return *games_.back();
  }

  fs::path dir_;
  std::string cloud_;
  std::unique_ptr<ChildProcess> relay_;
  std::vector<std::unique_ptr<ChildProcess>> games_;
};

TEST_F(BombMazeEndToEnd, ABotsOnlyMatchOfThreeProcessesEndsWithOnePodiumOnEveryPeer) {
  ChildProcess& host = Game("host", {"--host"});
  std::string room = host.WaitFor("session: room ", 40);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in eu)")))
      << host.Output();
  const std::string code = m[1];
  ASSERT_NE(host.WaitFor("session: phase Lobby", 30), "") << host.Output();
  host.Send("autoplay on");
  ASSERT_NE(host.WaitFor("game: autoplay on"), "") << host.Output();
  host.Send("game 1");
  ASSERT_NE(host.WaitFor("game: selected 1 Bomb Maze"), "") << host.Output();

  std::vector<ChildProcess*> peers{&host};
  auto ready = [](int count, int of) {
    return "game: ready " + std::to_string(count) + " of " + std::to_string(of);
  };
  for (int k = 1; k <= 2; ++k) {
    ChildProcess& client = Game('c' + std::to_string(k), {"--join", code});
    ASSERT_NE(client.WaitFor("game: selected 1 Bomb Maze", 40), "") << client.Output();
    ASSERT_TRUE(client.WaitForLast("game: ready ", ready(k, k + 1), 30)) << client.Output();
    client.Send("autoplay on");
    ASSERT_NE(client.WaitFor("game: autoplay on"), "") << client.Output();
    // The client's entry into the lobby re-arms its ready switch: until the host sees it
    // ready, it says so again.
    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
      client.Send("ready on");
      seen = host.WaitForLast("game: ready ", ready(k + 1, k + 1), 4);
    }
    ASSERT_TRUE(seen) << host.Output();
    peers.push_back(&client);
  }
  host.Send("start");

  std::string first, end;
  for (ChildProcess* p : peers) {
    // Three players and one bot, on one of the small mazes, the same on every peer.
    std::string line = p->WaitFor("game: bomb maze ready with ", 60);
    ASSERT_TRUE(std::regex_match(line, std::regex(R"(game: bomb maze ready with 4 seats on \w+)")))
        << p->Output();
    if (first.empty()) first = line;
    EXPECT_EQ(line, first);
  }
  // Bots can circle each other for a long time on a loaded machine: after four minutes the
  // host ends the match, and the podium must still be the same on every peer.
  bool natural = host.WaitForLast("session: phase ", "session: phase End", 240);
  if (!natural) host.Send("finish");
  for (ChildProcess* p : peers) {
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase End", 60)) << p->Output();
    std::string line = p->WaitFor("game: end 1st ");
    // The last one standing scores 0, the others by the order they fell.
    if (natural) {
      EXPECT_TRUE(std::regex_search(line, std::regex(R"(^game: end 1st \S+( \d)? 0, 2nd )")))
          << line;
    }
    if (end.empty()) end = line;
    EXPECT_EQ(line, end);
  }
  for (ChildProcess* p : peers) {
    p->Send("quit");
    EXPECT_TRUE(p->Wait(15)) << p->Output();
    EXPECT_EQ(p->ExitCode(), 0);
  }
}

}  // namespace
}  // namespace e2egame
